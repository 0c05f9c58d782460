// The viewer pane in a window over a store and a render folder of its own: the pool of page
// views and its slides on a manual clock, the loading of rendered pages (stale answers dropped),
// the remote-images setting, the failure lines, the account and search events, the appearance,
// and script messages of a page that is leaving. Pages are waited for by their load events.
#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/UI/DesktopAppearance.h"
#include "Viewer/Detail/VLMDetailFullWebViewController.h"
#include "Viewer/Detail/VLMDetailPageStack.h"
#include "Viewer/Detail/ViewerStandIns.h"
#include "Viewer/Render/RenderFixture.h"
#include "Viewer/Render/VLMThreadMacWebDetailDataOperation.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Core/Config/VLMConfig.h"
#include "List/InboxZero/VLMInboxZeroImageManager.h"
#include "support/HeldStoreWrite.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <webkit/webkit.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The viewer with its attachment fetches counted.
class CountingViewer : public VLMDetailFullWebViewController {
 public:
  using VLMDetailFullWebViewController::VLMDetailFullWebViewController;
  // Records the thread and does not call the base, so a page load in these tests starts no
  // download through this method. The expectations check the flags on each call: the fetch asks
  // for all attachments and does not force.
  void fetch_page_attachments(const VLMThreadRef& thread, bool all, bool force) override {
    fetched.push_back(thread);
    EXPECT_TRUE(all);
    EXPECT_FALSE(force);
  }
  // One entry per call, in call order. A test that counts fetches for several selections clears it
  // before each selection.
  std::vector<VLMThreadRef> fetched;
};

// Gives each test a viewer in a real window, with the fixture's store installed as the default one
// and time standing still until a test advances the clock. Tests drive the viewer through
// select_and_load or show_threads, then use flush_main and end_slides to bring queued work and
// slides to a known point before checking.
class ViewerPaneTest : public VLMRenderFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nova::test::gtk_ready()) << "no display";
    VLMRenderFixture::SetUp();
    // The default stack is shared state outside this fixture, so the earlier one is kept here and
    // put back in TearDown.
    saved_stack_ = nova::data::Stack::default_stack();
    nova::data::Stack::set_default_stack(stack);
    // Only refs and zguid strings leave the transaction. A test that needs the object again opens
    // its own transaction and resolves the ref with in(t).
    stack->perform_sync([&](nova::data::Transaction& t) {
      VLMAccount account = make_account(t);
      VLMFolder inbox_folder = make_folder(t, account, folder_type::inbox, "INBOX");
      VLMFolder spam_folder = make_folder(t, account, folder_type::spam, "SPAM");
      inbox = VLMFolderRef(inbox_folder);
      spam = VLMFolderRef(spam_folder);
      // Four threads of one message each and without attachments, all in the inbox. threads[i] and
      // zguids[i] describe the same thread, which lets tests match a page address or
      // last_thread_zguid to a selection by index.
      for (int i = 0; i < 4; ++i) {
        VLMThread thread = make_thread(t, account, 1, {inbox_folder});
        threads.emplace_back(thread);
        zguids.push_back(thread.zguid());
      }
      // The attachment is added without content (nullopt), which makes this the one thread of the
      // set that has something to download.
      VLMThread with_file = make_thread(t, account, 1, {inbox_folder});
      add_attachment(t, with_file.messages().front(), "a.pdf", 0, std::nullopt);
      undownloaded = VLMThreadRef(with_file);
      return 0;
    });
    // The selected folder is an input of the remote-images setting: the same preference gives 1
    // with the inbox selected and 0 with the spam folder.
    manager = std::make_shared<VLMAccountManager>(defaults);
    manager->my_selected_folder = inbox;
    services = nova::test::quiet_viewer_services(manager, preferences, clock);
    services.reveal = [this](const std::filesystem::path& file) { revealed.push_back(file); };
    // A download that has nothing more to fetch.
    services.message_attachments_op = [](const VLMMessage&, VLMAttachmentManager::Completion done) -> VLMOperationPtr {
      // Reports an empty list without an error and then finishes itself. The finish is needed
      // because the execute block has to end the operation explicitly; without it, whoever waits
      // for this download would keep waiting.
      auto operation = std::make_shared<VLMBaseOperation>();
      operation->set_execute_block([done](VLMBaseOperation& op) {
        done(VLMAttachmentManager::AttachmentList{}, std::nullopt);
        op.finish(VLMValue(), std::nullopt);
      });
      return operation;
    };
    present_viewer(services);
  }
  // A viewer over these services in a window of its own, in place of the one before.
  void present_viewer(const VLMDetailViewerServices& with) {
    // The old viewer is taken down in steps: first its renders finish, then the main queue runs
    // what they left there while viewer and window still exist, then the window gives up the
    // viewer's widget before it is destroyed. The list of loads is not cleared, so entries of the
    // old viewer's views may remain in it.
    if (viewer) {
      viewer->render_queue.wait_until_all_operations_are_finished();
      flush_main();
      window->unset_child();
      window.reset();
    }
    viewer = std::make_shared<CountingViewer>(with);
    // From here on a page load adds its view to loads, in the order of the load events.
    window = nova::test::present_viewer(*viewer, list, loads);
  }
  // Takes the same steps as replacing a viewer, and drops the viewer before the earlier default
  // stack returns, so no render of this test can run against a store that is not its own.
  void TearDown() override {
    viewer->render_queue.wait_until_all_operations_are_finished();
    flush_main();
    if (window) window->unset_child();
    window.reset();
    viewer.reset();
    nova::data::Stack::set_default_stack(saved_stack_);
    VLMRenderFixture::TearDown();
  }

  // Runs the main queue until what was queued on it before has run.
  void flush_main() {
    // The block goes to the end of the main queue, so blocks queued earlier have run once it has.
    // Work that those blocks queue in turn lands behind it and needs a second flush.
    bool done = false;
    nova::DispatchQueue::main()->async([&] { done = true; });
    nova::test::wait_until([&] { return done; });
  }
  // Shows the selection and waits until its page has loaded into the current view.
  bool select_and_load(const VLMThreadRefs& selection) {
    // The count is taken before the selection so that an older load of the same view does not
    // satisfy the wait: with 3 loads recorded, only entries from index 3 on are looked at. The
    // target is read after show_threads because that call picks the view, possibly a different one
    // from before.
    const std::size_t before = loads.size();
    viewer->show_threads(selection);
    VLMDetailWKWebView* target = viewer->current_view;
    return nova::test::wait_until([&] {
      for (std::size_t i = before; i < loads.size(); ++i) {
        if (loads[i] == target) return true;
      }
      return false;
    });
  }
  // Counts the current view together with those still sliding out; a pool view whose slide has
  // ended is not in use.
  std::size_t views_in_use() const {
    std::size_t n = 0;
    for (const auto& view : viewer->wk_circular_buffer) n += view->in_use ? 1 : 0;
    return n;
  }
  // Moves the clock past the slides and lets their end run.
  void end_slides() {
    // Advancing the clock only makes the slides due. The wait then runs the main loop until the
    // page stack has ended them and released their views.
    clock->advance(VLMDetailPageStack::slide_duration);
    nova::test::wait_until([&] { return viewer->page_stack()->running_slides() == 0; });
  }

  // Declared before use_clock, whose initialiser reads it. The scoped clock stays installed for
  // the life of the fixture, so slides in progress overlap for as long as a test does not advance
  // it.
  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use_clock{clock};
  // Has to stand before defaults, which places its file inside this folder. Members are destroyed
  // in reverse order, so the folder also outlives the defaults.
  nova::test::ScratchFolder scratch;
  nova::UserDefaults defaults{scratch.path() / "defaults.ini"};
  VLMPreferenceData preferences;
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<nova::test::StandInList> list = std::make_shared<nova::test::StandInList>();
  VLMDetailViewerServices services;
  std::shared_ptr<CountingViewer> viewer;
  std::unique_ptr<Gtk::Window> window;
  VLMFolderRef inbox;
  VLMFolderRef spam;
  VLMThreadRefs threads;
  std::vector<std::string> zguids;
  VLMThreadRef undownloaded;
  // Plain pointers used for identity alone: tests compare them with a view they hold and do not
  // follow them.
  std::vector<VLMDetailWKWebView*> loads;
  std::vector<std::filesystem::path> revealed;

 private:
  std::shared_ptr<nova::data::Stack> saved_stack_;
};

// The size check comes first because the subtraction would wrap round for a text shorter than the
// tail. For "a/zero.html" (11 characters) and "zero.html" (9) the comparison starts at position 2.
// An empty tail matches any text.
bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(ViewerPaneTest, PoolGrowsOnlyWhileSlidesOverlapAndStopsAtThree) {
  viewer->show_threads({threads[0]});
  ASSERT_EQ(viewer->wk_circular_buffer.size(), 1u);
  EXPECT_EQ(viewer->page_stack()->running_slides(), 0u) << "the first page comes without a slide";
  VLMDetailWKWebView* first = viewer->wk_circular_buffer[0].get();

  // The first view is now sliding out and still in use, so the new page needs a second view. With
  // the clock standing still, this overlap lasts until end_slides.
  viewer->show_threads({threads[1]});
  ASSERT_EQ(viewer->wk_circular_buffer.size(), 2u);
  EXPECT_EQ(viewer->page_stack()->running_slides(), 1u);
  EXPECT_EQ(views_in_use(), 2u);
  end_slides();
  // Both conditions matter: a view that is no longer in use can be handed out again, and a hidden
  // one does not cover the page that replaced it.
  EXPECT_FALSE(first->in_use);
  EXPECT_FALSE(first->widget().get_visible());

  viewer->show_threads({threads[2]});
  EXPECT_EQ(viewer->wk_circular_buffer.size(), 2u) << "the view that slid out is reused";
  EXPECT_EQ(viewer->current_view, first);

  // Within the slide: a third view, then none more; the oldest slide ends at once.
  VLMDetailWKWebView* second = viewer->wk_circular_buffer[1].get();
  // At this point the second view is leaving and the first is current, so neither is free and the
  // pool grows to three. Afterwards the second and the first are both leaving, the second being
  // the older.
  viewer->show_threads({threads[3]});
  EXPECT_EQ(viewer->wk_circular_buffer.size(), 3u);
  EXPECT_EQ(viewer->page_stack()->running_slides(), 2u);
  EXPECT_EQ(viewer->page_stack()->oldest_leaving(), &second->widget());
  // All three views are in use and the pool may not grow. The slide of the second view ends early
  // and that view becomes current, while the third starts to leave: one slide ended and one began,
  // so the count stays at two.
  viewer->show_threads({threads[0]});
  EXPECT_EQ(viewer->current_view, second) << "the view of the oldest slide";
  EXPECT_EQ(viewer->wk_circular_buffer.size(), 3u);
  EXPECT_EQ(viewer->page_stack()->running_slides(), 2u) << "the oldest slide ended and its view came back";
  EXPECT_EQ(views_in_use(), 3u);
  // Once the slides are over, only the current view remains in use. The pool itself keeps its
  // three views.
  end_slides();
  EXPECT_EQ(views_in_use(), 1u);
}

TEST_F(ViewerPaneTest, SlideFollowsTheListsDirection) {
  struct Case {
    message_selection_direction direction;
    double old_sign;  // where the old page goes
  };
  // An upward move sends the old page to positive offsets and a downward one to negative. No
  // direction is treated like down.
  const Case cases[] = {{message_selection_direction::up, 1.0},
                        {message_selection_direction::down, -1.0},
                        {message_selection_direction::none, -1.0}};
  // The first page has nothing to slide against, so it is shown before the cases start. They then
  // select threads 1, 2 and 3, each different from the one on show.
  viewer->show_threads({threads[0]});
  int index = 1;
  for (const Case& c : cases) {
    list->direction = c.direction;
    VLMDetailWKWebView* old_view = viewer->current_view;
    viewer->show_threads({threads[static_cast<std::size_t>(index++ % 4)]});
    VLMDetailWKWebView* new_view = viewer->current_view;
    // Offsets are in pane heights. For an upward move the old page leaves towards 1, so the new
    // one has to start at -1, and the other way round for a downward move.
    EXPECT_DOUBLE_EQ(viewer->page_stack()->offset_of(new_view->widget()), -c.old_sign) << "starts a full height away";
    // Half the duration puts both pages between their end points. step_slides applies the clock's
    // new time at once, without waiting for a frame. The checks use bounds rather than exact
    // values, so they do not depend on the curve of the slide.
    clock->advance(VLMDetailPageStack::slide_duration / 2);
    viewer->page_stack()->step_slides();
    const double old_offset = viewer->page_stack()->offset_of(old_view->widget());
    const double new_offset = viewer->page_stack()->offset_of(new_view->widget());
    // Multiplying by the sign lets one check serve both directions: an old page at -0.5 on a
    // downward move gives 0.5, which lies between 0 and 1 just as it does for an upward move.
    EXPECT_GT(old_offset * c.old_sign, 0.0) << static_cast<int>(c.direction);
    EXPECT_LT(old_offset * c.old_sign, 1.0);
    EXPECT_LT(new_offset * c.old_sign, 0.0);
    EXPECT_GT(new_view->widget().get_opacity(), 0.0);
    EXPECT_LT(new_view->widget().get_opacity(), 1.0);
    end_slides();
    EXPECT_DOUBLE_EQ(viewer->page_stack()->offset_of(new_view->widget()), 0.0);
    EXPECT_DOUBLE_EQ(new_view->widget().get_opacity(), 1.0);
  }
  // Without a list the move counts as not upward.
  list.reset();
  // The viewer's own link to the list is cleared along with the fixture's pointer, so the next
  // selection finds no list to ask for a direction.
  viewer->detail_delegatex.reset();
  VLMDetailWKWebView* old_view = viewer->current_view;
  viewer->show_threads({threads[1]});
  clock->advance(VLMDetailPageStack::slide_duration / 2);
  viewer->page_stack()->step_slides();
  EXPECT_LT(viewer->page_stack()->offset_of(old_view->widget()), 0.0);
}

TEST_F(ViewerPaneTest, QuickSelectionsLoadOnlyTheLastPage) {
  // Set by hand so that the reset made by the selection below can be seen.
  viewer->is_expanded = true;
  viewer->show_threads({threads[0]});
  EXPECT_FALSE(viewer->is_expanded) << "a new thread starts collapsed";
  // The three selections follow each other without the main loop running in between; the wait
  // inside select_and_load is the first to run it. Answers for the first two therefore arrive when
  // the third thread is already the selected one.
  viewer->show_threads({threads[1]});
  ASSERT_TRUE(select_and_load({threads[2]}));
  // Gives an answer for an earlier selection that is still queued the chance to do its work before
  // the loads are counted.
  flush_main();
  ASSERT_EQ(loads.size(), 1u);
  for (const auto& view : viewer->wk_circular_buffer) {
    if (view.get() == viewer->current_view) {
      EXPECT_TRUE(ends_with(view->page_url(), zguids[2] + "/body.html")) << view->page_url();
    } else {
      EXPECT_EQ(view->page_url(), "") << "a page of a selection already left loaded";
    }
  }
  EXPECT_EQ(viewer->last_thread_zguid, zguids[2]);
  ASSERT_TRUE(viewer->last_render && viewer->last_render->url);
}

TEST_F(ViewerPaneTest, AnAnswerForTheSameThreadIsAppliedToTheViewItWasGiven) {
  ASSERT_TRUE(select_and_load({threads[0]}));
  VLMDetailWKWebView* first_view = viewer->current_view;
  // Kept so that the same result can be delivered a second time further down, as an answer that
  // comes late.
  const VLMRenderResultRef first_render = viewer->last_render;
  viewer->show_threads({threads[1]});
  VLMDetailFullWebViewController::RenderRequest late{zguids[0], viewer, first_view, false, threads[0]};
  ASSERT_TRUE(select_and_load({threads[0]}));
  // No slide has ended, so the first view is still leaving and the second is current. The return
  // to the first thread therefore gets a third view, and the late answer's view differs from the
  // current one.
  EXPECT_NE(viewer->current_view, first_view);
  EXPECT_TRUE(ends_with(viewer->current_view->page_url(), zguids[0] + "/body.html"));

  // A render of A that finished before the return to A still counts: A is shown again.
  const std::size_t before = loads.size();
  // The staleness check compares threads, not views: the selected thread is again the one named in
  // the request, so the result is accepted and loaded into the view the request carries.
  viewer->render_arrived(late, first_render);
  ASSERT_TRUE(nova::test::wait_until([&] { return loads.size() > before && loads.back() == first_view; }));
  // One for another thread goes nowhere.
  VLMDetailFullWebViewController::RenderRequest stale{zguids[1], viewer, first_view, false, threads[1]};
  // The stale request names the second thread while the first is selected. Besides causing no
  // load, such an answer must not replace last_render, which the reveal command relies on.
  const VLMRenderResultRef kept = viewer->last_render;
  viewer->render_arrived(stale, std::make_shared<VLMRenderResult>(render() / "elsewhere.html", false));
  flush_main();
  EXPECT_EQ(viewer->last_render, kept);
}

// The load of a page is one main-queue hop behind the answer that passed the staleness check.
// Three selections queued in the same turn as that answer (the list moved three rows while the
// window was busy) run in between, and the third finds the pool full and is handed the answer's
// view at once: the page of the selection left stays out of it.
TEST_F(ViewerPaneTest, APageLoadsOnlyIntoAViewStillServingItsSelection) {
  ASSERT_TRUE(select_and_load({threads[0]}));
  end_slides();
  viewer->show_threads({threads[1]});
  VLMDetailWKWebView* answered = viewer->current_view;
  viewer->render_queue.wait_until_all_operations_are_finished();  // the answer waits on the main queue
  nova::test::HeldStoreWrite held(*stack);                        // the renders of the next ones wait
  // How the pool turns: the first thread's view is leaving and the answered one is current. Thread
  // 2 gets a new third view, thread 3 takes back the first view as the oldest one leaving, and
  // thread 0 then finds the answered view to be the oldest.
  for (int next : {2, 3, 0})
    viewer->account_manager_did_change({}, inbox, {threads[next]}, account_manager_change::threads, false);
  flush_main();  // the answer, then the three selections
  flush_main();  // the load of the answer
  ASSERT_EQ(viewer->current_view, answered) << "the third selection got the answer's view back";
  EXPECT_EQ(viewer->last_thread_zguid, zguids[0]);
  // The answer was accepted while its thread was still selected, but its view has since been given
  // to another selection. The load has to check this again when it runs, or the page of thread 1
  // would appear under the selection of thread 0.
  EXPECT_EQ(answered->page_url().find(zguids[1]), std::string::npos) << answered->page_url();
  // With the store free again the held renders can finish, and the page of the last selection
  // reaches the view.
  held.release();
  ASSERT_TRUE(nova::test::wait_until([&] { return !loads.empty() && loads.back() == answered; }));
  EXPECT_TRUE(ends_with(answered->page_url(), zguids[0] + "/body.html")) << answered->page_url();
}

TEST_F(ViewerPaneTest, EmptySelectionShowsTheVoidOrTheEmptyInboxPage) {
  for (bool zero : {false, true}) {
    // The selection is empty in both rounds, so the list's answer alone decides between the two
    // pages.
    list->zero = zero;
    ASSERT_TRUE(select_and_load({})) << zero;
    EXPECT_EQ(viewer->last_thread_zguid, "");
    EXPECT_FALSE(viewer->last_thread());
    EXPECT_TRUE(ends_with(viewer->current_view->page_url(), zero ? "zero.html" : "void.html"))
        << viewer->current_view->page_url();
    end_slides();
  }
}

TEST_F(ViewerPaneTest, AttachmentFetchOnlyForOneThreadWithFilesToDownload) {
  struct Case {
    VLMThreadRefs selection;
    std::size_t fetches;
  };
  // Two threads selected together fetch nothing even though one has a file to download, and a
  // single thread without files fetches nothing either. The case with a fetch stays last, because
  // the check after the loop reads what it recorded.
  const std::vector<Case> cases = {{{undownloaded, threads[0]}, 0}, {{threads[0]}, 0}, {{undownloaded}, 1}};
  for (const Case& c : cases) {
    viewer->fetched.clear();
    ASSERT_TRUE(select_and_load(c.selection));
    // The load event may come before a fetch that is still queued. Flushing first makes a count of
    // 0 mean that none was asked for.
    flush_main();
    EXPECT_EQ(viewer->fetched.size(), c.fetches) << c.selection.size();
    end_slides();
  }
  EXPECT_EQ(viewer->fetched.front().id(), undownloaded.id());
}

TEST_F(ViewerPaneTest, RemoteImagesSetting) {
  struct Case {
    bool in_spam;
    std::optional<VLMPreferenceValue> preference;
    std::int64_t expected;
  };
  // The spam folder overrides a preference of 1. Elsewhere an integer preference is used as it is,
  // and a missing one or one of another type counts as 0.
  const Case cases[] = {{true, VLMPreferenceValue(std::int64_t{1}), 0},
                        {false, VLMPreferenceValue(std::int64_t{1}), 1},
                        {false, std::nullopt, 0},
                        {false, VLMPreferenceValue(std::string("x")), 0}};
  for (const Case& c : cases) {
    manager->my_selected_folder = c.in_spam ? spam : inbox;
    // Declared before the probe that reads it through a plain pointer, so it is destroyed after
    // the probe. It is made afresh for each case, which keeps the missing preference truly unset.
    VLMPreferenceData own;
    if (c.preference) own.set_value("pref_auto_load_remote_images", *c.preference);
    // A local set of services that hides the fixture's member of the same name. The setting needs
    // the account manager and the preferences alone, so the probe has no window.
    VLMDetailViewerServices services;
    services.account_manager = manager;
    services.preferences = &own;
    auto probe = std::make_shared<VLMDetailFullWebViewController>(services);
    EXPECT_EQ(probe->remote_images_setting(), c.expected) << c.in_spam;
  }
}

TEST_F(ViewerPaneTest, FailedRendersAreLoggedAndLeaveThePage) {
  nova::test::LogCapture log;
  ASSERT_TRUE(select_and_load({threads[0]}));
  VLMDetailWKWebView* view = viewer->current_view;
  const std::string shown = view->page_url();
  VLMDetailFullWebViewController::RenderRequest request{zguids[0], viewer, view, false, threads[0]};

  // An operation that failed, and one cancelled before it ran.
  nova::OperationQueue queue("viewer-test", 1);
  auto failing = std::make_shared<VLMThreadMacWebDetailDataOperation>();
  // The throw stands for a render that fails inside the operation. It reaches render_completed as
  // the operation's error and is logged there.
  failing->data_block = [](nova::data::Transaction&) -> VLMRenderResultRef { throw VLMError(render_error::missing_thread); };
  failing->set_complete_block([request](VLMBaseOperation& op) { VLMDetailFullWebViewController::render_completed(op, request); });
  queue.add_operation(failing);
  queue.wait_until_all_operations_are_finished();
  flush_main();
  EXPECT_NE(log.text().find("error render "), std::string::npos);

  // The queue is suspended before the operation is added, so the cancel is certain to reach it
  // before it starts. It is resumed before the wait, since a suspended queue starts nothing.
  queue.set_suspended(true);
  auto cancelled = std::make_shared<VLMThreadMacWebDetailDataOperation>();
  cancelled->set_complete_block([request](VLMBaseOperation& op) { VLMDetailFullWebViewController::render_completed(op, request); });
  queue.add_operation(cancelled);
  // The captured text only grows, so an equal length afterwards shows that no line was added.
  const std::size_t lines = log.text().size();
  queue.cancel_all_operations();
  queue.set_suspended(false);
  queue.wait_until_all_operations_are_finished();
  flush_main();
  EXPECT_EQ(log.text().size(), lines) << "a cancelled render logs nothing";

  // Results that give no page.
  struct Case {
    VLMRenderResultRef result;
    const char* line;
  };
  const Case cases[] = {{nullptr, "no render_result "},
                        {std::make_shared<VLMRenderResult>(VLMError(render_error::missing_html_template)), "error render_result "},
                        {std::make_shared<VLMRenderResult>(VLMError(render_error::missing_render_path)), "error render_result "}};
  for (const Case& c : cases) {
    viewer->apply_render_result(c.result, *view);
    flush_main();
    EXPECT_NE(log.text().find(c.line), std::string::npos) << c.line;
    // A result without a page still becomes last_render, the null one included. The reveal command
    // thus follows the latest answer and not an older page that succeeded.
    EXPECT_EQ(viewer->last_render, c.result);
  }
  auto without_url = std::make_shared<VLMRenderResult>(render() / "x.html", false);
  // Built as an ordinary result and then stripped of its address, to reach the case of a result
  // that has no error but also nothing to load.
  without_url->url.reset();
  viewer->apply_render_result(without_url, *view);
  flush_main();
  EXPECT_NE(log.text().find("missing url " + VLMError(render_error::missing_render_url).text()), std::string::npos);
  EXPECT_EQ(viewer->last_render, without_url);
  // After all these failures the view still holds the page loaded at the start. Reveal does
  // nothing, because the last result has no address.
  EXPECT_EQ(view->page_url(), shown);
  viewer->reveal_render_in_finder();
  EXPECT_TRUE(revealed.empty());
}

TEST_F(ViewerPaneTest, RevealShowsTheLastPageOnlyOnceThereIsOne) {
  viewer->reveal_render_in_finder();
  EXPECT_TRUE(revealed.empty());
  ASSERT_TRUE(select_and_load({threads[1]}));
  viewer->reveal_render_in_finder();
  ASSERT_EQ(revealed.size(), 1u);
  EXPECT_TRUE(ends_with(revealed[0].string(), zguids[1] + "/body.html"));
}

TEST_F(ViewerPaneTest, AccountAndSearchEventsLeaveThePage) {
  ASSERT_TRUE(select_and_load({threads[0]}));
  const std::size_t views = viewer->wk_circular_buffer.size();
  // Both events carry a different thread, yet the kind decides: only a change of kind threads
  // moves the viewer to another selection.
  for (auto kind : {account_manager_change::account, account_manager_change::folder}) {
    viewer->account_manager_did_change({}, inbox, {threads[1]}, kind, false);
  }
  viewer->search_field_did_start_search();
  EXPECT_TRUE(viewer->is_searching);
  viewer->search_field_did_change_search_info(nullptr);
  viewer->search_field_did_end_search();
  EXPECT_FALSE(viewer->is_searching);
  // Selections take effect through the main queue, so without this flush the checks below would
  // pass even if one of the events had queued a change.
  flush_main();
  EXPECT_EQ(viewer->last_thread_zguid, zguids[0]);
  EXPECT_EQ(viewer->wk_circular_buffer.size(), views);
  EXPECT_EQ(viewer->page_stack()->running_slides(), 0u);

  // A thread selection arrives through the main queue.
  viewer->account_manager_did_change({}, inbox, {threads[1]}, account_manager_change::threads, false);
  EXPECT_EQ(viewer->last_thread_zguid, zguids[0]) << "not before the main queue runs it";
  flush_main();
  EXPECT_EQ(viewer->last_thread_zguid, zguids[1]);
}

// The page's own background as the page computes it (JSON text of the colour).
std::optional<std::string> page_background(VLMDetailWKWebView& view) {
  // A string result arrives as JSON and keeps its quotation marks, so callers compare with text
  // such as "\"rgb(255, 255, 255)\"".
  std::optional<std::string> answer;
  bool done = false;
  view.evaluate_javascript("getComputedStyle(document.body).backgroundColor",
                           [&](std::optional<std::string> json, std::optional<std::string>) {
                             answer = json;
                             done = true;
                           });
  if (!nova::test::wait_until([&] { return done; })) return std::nullopt;
  return answer;
}

TEST_F(ViewerPaneTest, AppearanceReRendersIntoTheCurrentViewWithoutSlide) {
  // Two selections bring the pool to two views, so the background check below also covers a view
  // that is not on show.
  ASSERT_TRUE(select_and_load({threads[0]}));
  ASSERT_TRUE(select_and_load({threads[1]}));
  end_slides();
  for (bool dark : {true, false}) {
    VLMDetailWKWebView* current = viewer->current_view;
    const std::size_t before = loads.size();
    // What the application's appearance switch does: the templates' flag and GTK's theme.
    set_dark_mode_active(dark);
    // The page templates read one flag and the toolkit's widgets follow the other, so both are
    // switched before the viewer is told to apply the change.
    nova::ui::set_gtk_prefers_dark(dark);
    viewer->dark_mode = dark;
    viewer->apply_appearance();
    EXPECT_EQ(viewer->page_stack()->running_slides(), 0u);
    EXPECT_EQ(viewer->current_view, current);
    // The size check rules out the earlier load of the same view: its entry may already be last in
    // the list before the new page arrives.
    ASSERT_TRUE(nova::test::wait_until([&] { return loads.size() > before && loads.back() == current; }));
    EXPECT_EQ(viewer->wk_circular_buffer.size(), 2u);
    // The page stack has a grey of its own in the light appearance only; in the dark one the value
    // is empty.
    EXPECT_EQ(viewer->page_stack()->background_grey().has_value(), !dark);
    for (const auto& view : viewer->wk_circular_buffer) {
      GdkRGBA colour;
      webkit_web_view_get_background_color(view->native(), &colour);
      // Opaque in both: a see-through view would keep what it drew of its earlier pages.
      EXPECT_DOUBLE_EQ(colour.alpha, 1.0) << "every pool view's background follows";
      // Mean of the channels on a scale of 0 to 1. In the light appearance the sum must be 3, that
      // is, all three channels at full white.
      const double brightness = (colour.red + colour.green + colour.blue) / 3;
      if (dark) EXPECT_LT(brightness, 0.35) << "the dark theme's window colour";
      if (!dark) EXPECT_DOUBLE_EQ(colour.red + colour.green + colour.blue, 3.0);
    }
    // The page itself carries the dark style sheet: its body lets the pane show through.
    EXPECT_EQ(page_background(*current), dark ? "\"rgba(0, 0, 0, 0)\"" : "\"rgb(255, 255, 255)\"");
    // The window's picture: under the message, the page view's own background.
    // The web process paints the new page a moment after its load: pictures are taken until the
    // area under the message shows the appearance (the cap only catches a page never painted).
    const auto file = nova::test::artifact(dark ? "viewer-dark.png" : "viewer-light.png");
    // Lives outside the wait so that the failure message can show the last colour sampled.
    nova::test::Rgb below;
    const bool painted = nova::test::wait_until([&] {
      nova::test::spin_for(std::chrono::milliseconds(100));
      if (!nova::test::save_png(*window, file)) return false;
      const nova::test::Picture picture(file);
      // A picture that cannot be read, or one that is almost a single colour, counts as not
      // painted yet and is taken again.
      if (!picture.loaded() || nova::test::picture_variety(file) <= 0.01) return false;
      // Samples one pixel at half the width, 20 pixels above the bottom edge. The channels are
      // averaged on the 0 to 255 scale: 30, 30, 30 passes as dark, and 255, 255, 255 as light.
      below = picture.at(picture.width() / 2, picture.height() - 20);  // under the message
      const int brightness = (below.red + below.green + below.blue) / 3;
      return dark ? brightness < 80 : brightness > 240;
    });
    EXPECT_TRUE(painted) << (dark ? "dark " : "light ") << below.red << "," << below.green << "," << below.blue;
  }
}

TEST_F(ViewerPaneTest, MessagesOfALeavingPageReachNoHandler) {
  std::vector<nlohmann::json> commands;
  viewer->on_page_command = [&](const nlohmann::json& command) { commands.push_back(command); };
  ASSERT_TRUE(select_and_load({threads[0]}));
  // The view that is left keeps its loaded page in the pool, so its scripts can still run and post
  // messages.
  VLMDetailWKWebView* leaving = viewer->current_view;
  ASSERT_TRUE(select_and_load({threads[1]}));
  // Drops what the pages sent while loading, so that the later count covers the two messages
  // posted below.
  commands.clear();
  const auto post = [](VLMDetailWKWebView& view, const std::string& key) {
    // The finished script shows that the message was posted, not that it has reached the viewer,
    // so the caller still waits for the command itself.
    bool done = false;
    view.evaluate_javascript("window.webkit.messageHandlers.msg.postMessage({'" + key + "': 1}); true",
                             [&](std::optional<std::string>, std::optional<std::string>) { done = true; });
    return nova::test::wait_until([&] { return done; });
  };
  // The leaving page posts first and its script has finished before the current page posts. If its
  // message were passed on, it would be expected among the commands when the other one arrives.
  ASSERT_TRUE(post(*leaving, "from_leaving"));
  ASSERT_TRUE(post(*viewer->current_view, "from_current"));
  ASSERT_TRUE(nova::test::wait_until([&] { return !commands.empty(); }));
  flush_main();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_TRUE(commands[0].contains("from_current"));
}

// The page's answer to a script, as JSON text (none when it gave none).
std::optional<std::string> page_answer(VLMDetailWKWebView& view, const std::string& script) {
  std::optional<std::string> answer;
  // The wait is for this flag and not for the answer, because a script may end without one. A
  // time-out and a missing answer both come back as nullopt.
  bool done = false;
  view.evaluate_javascript(script, [&](std::optional<std::string> json, std::optional<std::string>) {
    answer = json;
    done = true;
  });
  if (!nova::test::wait_until([&] { return done; })) return std::nullopt;
  return answer;
}

// The empty inbox as the program shows it: the viewer's own picture service over the manager the
// launch prepares. Its pictures come with the program, so a program moved or installed away from
// its source tree shows one too.
TEST_F(ViewerPaneTest, EmptyInboxPageShowsAPictureThatCameWithTheProgram) {
  vlm_prepare_inbox_zero();
  VLMDetailViewerServices own = services;
  // Without a service handed in, the viewer falls back to its own. The other services stay those
  // of the fixture.
  own.inbox_zero_image = nullptr;
  present_viewer(own);
  list->zero = true;
  ASSERT_TRUE(select_and_load({}));
  ASSERT_TRUE(ends_with(viewer->current_view->page_url(), "zero.html")) << viewer->current_view->page_url();
  // The picture must be present, loaded to the end and of real width: a broken image also counts
  // as complete but has a natural width of 0. The file name ruled out at the end is not accepted
  // as one of the program's pictures.
  const std::string drawn =
      "(() => { const p = document.getElementById('vlm_inbox_zero_picture');"
      " return !!p && p.complete && p.naturalWidth > 0 && !p.src.endsWith('/inbox_zero_screen.jpg'); })()";
  // Polled, because the picture can finish loading after the page reported its load. An answer of
  // none compares unequal to "true" and leads to another try.
  EXPECT_TRUE(nova::test::wait_until([&] { return page_answer(*viewer->current_view, drawn) == "true"; }))
      << "no picture of the program's own drawn on the empty inbox page";
}

TEST_F(ViewerPaneTest, TheShownPageFollowsStarsChangedInTheStore) {
  VLMFolderRef starred;
  stack->perform_sync([&](nova::data::Transaction& t) {
    // The fixture's account has no Starred folder, so one is made in the account that owns the
    // inbox.
    starred = VLMFolderRef(make_folder(t, VLMFolder(inbox.in(t)).account(), folder_type::starred, "STARRED"));
    return 0;
  });
  // The star's picture and its opacity, as the page shows them.
  const std::string star =
      "(() => { const s = document.querySelector('.vlm_star img');"
      " return s.getAttribute('src').split('/').pop() + ' ' + s.style.opacity; })()";
  ASSERT_TRUE(select_and_load({threads[0]}));
  VLMDetailWKWebView& view = *viewer->current_view;
  EXPECT_EQ(page_answer(view, star), "\"icons8-star.svg 0.2\"");
  // The page follows the thread once it reported ready.
  ASSERT_TRUE(nova::test::wait_until([&] { return viewer->thread_monitor != nullptr; }));

  // What the star command does to the stored message: into the Starred folder or out of it.
  const auto set_star = [&](bool on) {
    stack->perform_sync([&](nova::data::Transaction& t) {
      VLMMessage message = VLMThreadUtility::get_messages(threads[0].in(t)).front();
      if (on) {
        message.add_to_folders(starred.in(t));
      } else {
        message.remove_from_folders(starred.in(t));
      }
      // The folders are changed first and the message's flags are then derived from them. Called
      // in the other order, this would work out the flags from the old folders.
      VLMMessageUtility::flags_from_folders(message, false, t);
      return 0;
    });
  };
  struct Step {
    bool on;
    const char* shown;
  };
  // The steps build on each other: the second takes back the first and must return the page to the
  // star it began with. No selection is made in between, so the change has to arrive in the page
  // already shown.
  for (const Step& step : {Step{true, "\"icons8-star-selected.svg 1\""}, Step{false, "\"icons8-star.svg 0.2\""}}) {
    set_star(step.on);
    EXPECT_TRUE(nova::test::wait_until([&] { return page_answer(view, star) == step.shown; }))
        << (step.on ? "starred: " : "unstarred: ") << page_answer(view, star).value_or("none");
  }
  // A fresh render of the starred thread draws the same star.
  set_star(true);
  // Here the star comes from the page as rendered, so it is checked straight after the load
  // without polling.
  ASSERT_TRUE(select_and_load({threads[0]}));
  EXPECT_EQ(page_answer(*viewer->current_view, star), "\"icons8-star-selected.svg 1\"");
}

// The entries of a menu, its sections' included.
int menu_entries(const Glib::RefPtr<Gio::MenuModel>& model) {
  // A section adds the entries inside it and is not counted itself, so sections of 2 and 3 entries
  // give 5. A submenu counts as one entry, and a null model gives 0.
  int count = 0;
  for (int i = 0; model && i < model->get_n_items(); ++i) {
    if (auto section = model->get_item_link(i, Gio::MenuModel::Link::SECTION)) {
      count += menu_entries(section);
    } else {
      ++count;
    }
  }
  return count;
}

TEST_F(ViewerPaneTest, TheMessageAndAddressMenusOpenOverThePage) {
  ASSERT_TRUE(select_and_load({threads[0]}));
  // The page names messages and addresses by the page_id form of their zguid, so the commands
  // below must carry that form and not the zguid itself.
  const auto ids = nova::data::Stack::default_stack()->perform_read([&](nova::data::Transaction& t) {
    VLMMessage message = VLMThreadUtility::get_messages(threads[0].in(t)).front();
    return std::make_pair(VLMHtmlRenderUtility::page_id(message.zguid()), VLMHtmlRenderUtility::page_id(message.from().zguid()));
  });
  // Hands the command straight to the viewer in the form in which the page's script would send it,
  // so no click in the page is needed.
  viewer->handle_page_command({{"vlm_menu", ids.first}});
  ASSERT_TRUE(viewer->page_menu());
  ASSERT_TRUE(nova::test::wait_until([&] { return viewer->page_menu()->get_mapped(); }));
  EXPECT_GT(menu_entries(viewer->page_menu()->get_menu_model()), 3);
  nova::test::wait_frames(*viewer->page_menu(), 3);
  EXPECT_TRUE(nova::test::save_png_when_drawn(*viewer->page_menu(), nova::test::artifact("message-menu.png"), 0.01));
  // The first menu is closed before the second command, so that the next wait is for the address
  // menu to appear. The menu is asked for anew each time rather than kept.
  viewer->page_menu()->popdown();

  viewer->handle_page_command({{"vlm_address_menu", ids.second}});
  ASSERT_TRUE(nova::test::wait_until([&] { return viewer->page_menu()->get_mapped(); }));
  EXPECT_EQ(menu_entries(viewer->page_menu()->get_menu_model()), 4) << "compose, copy, add to contacts, search";
  viewer->page_menu()->popdown();
}

TEST_F(ViewerPaneTest, AClickedAttachmentSavesTheMessagesAttachmentsIntoItsOwnTemporaryFolder) {
  const nova::test::ScratchFolder temp;
  // This configuration is shared by the whole program, so the folder set here is taken out again
  // at the end of the test.
  VLMConfig::shared().app_custom_temp_path = temp.path().string();
  VLMThreadRef with_files;
  std::string message_zguid;
  // Both attachments are stored with their content, so saving them needs no download.
  stack->perform_sync([&](nova::data::Transaction& t) {
    VLMThread thread = make_thread(t, VLMFolder(inbox.in(t)).account(), 1, {inbox.in(t)});
    VLMMessage message = thread.messages().front();
    add_attachment(t, message, "notes.txt", 0, std::string("notes"));
    add_attachment(t, message, "plan.txt", 0, std::string("plan"));
    message_zguid = message.zguid();
    with_files = VLMThreadRef(thread);
    return 0;
  });
  ASSERT_TRUE(select_and_load({with_files}));
  VLMDetailWKWebView& view = *viewer->current_view;
  // Kept for comparison after the click: the link has a scheme of its own, and the view must
  // handle it without navigating.
  const std::string shown = view.page_url();
  std::optional<std::string> where;
  bool done = false;
  view.evaluate_javascript(
      "(() => { const r = document.querySelector('a[href^=\"novaattachment:\"]').getBoundingClientRect();"
      " return [r.x + r.width / 2, r.y + r.height / 2]; })()",
      [&](std::optional<std::string> json, std::optional<std::string>) {
        where = json;
        done = true;
      });
  ASSERT_TRUE(nova::test::wait_until([&] { return done; }));
  ASSERT_TRUE(where);
  // The script answers with the centre of the first attachment link as a JSON pair, such as
  // [120.5, 300]. The click uses these page coordinates as positions inside the view's widget.
  const auto point = nlohmann::json::parse(*where);
  ASSERT_TRUE(nova::test::click_at(view.widget(), point[0].get<double>(), point[1].get<double>()));
  ASSERT_TRUE(nova::test::wait_until([&] { return !revealed.empty(); }));
  // The files go into a folder named after the message's zguid, which keeps equally named files of
  // different messages apart. One click on one link saves both attachments, and the revealed file
  // lies in that folder.
  const std::filesystem::path folder = temp.path() / message_zguid;
  EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "plan.txt"));
  EXPECT_EQ(revealed.back().parent_path(), folder);
  EXPECT_EQ(view.page_url(), shown) << "the link itself goes nowhere";
  VLMConfig::shared().app_custom_temp_path.reset();
}

}  // namespace
