// The thread list, the search box and the viewer side by side in one window, over one account
// manager and a store of twelve Inbox threads (three of them also in the label "Work"), the
// slides and the list's second read on a manual clock, the searches answered by the test as the
// server's answer lands in the store. After each sequence of rows clicked, threads archived,
// searches typed and cleared, folders switched and the desktop's appearance switched (quickly,
// one after the other, and then let settle) the window must agree with itself: the viewer shows
// one page, the page of the thread selected in the list, and the list shows the threads of its
// folder or search; and a star given to the shown thread as soon as its page has loaded shows in
// the page.
#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "List/MessageList/VLMMessageListPane.h"
#include "List/Search/VLMSearchField.h"
#include "List/Search/VLMSearchFieldViewController.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Files/VLMPathUtility.h"
#include "List/MessageList/MessageListStandIns.h"
#include "Store/TwoAccountsFixture.h"
#include "Toolkit/Appearance/VLMColorManager.h"
#include "Toolkit/Appearance/VLMDarkMode.h"
#include "Toolkit/Layer/OVLNSControllerView.h"
#include "Toolkit/Table/OVLTableView.h"
#include "Viewer/Detail/VLMDetailFullWebViewController.h"
#include "Viewer/Detail/VLMDetailPageStack.h"
#include "Viewer/Detail/ViewerStandIns.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"
#include "support/FakeColorScheme.h"
#include "support/HeldStoreWrite.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace nova::test;
using namespace std::chrono_literals;

namespace {

// The server searches the box asks for, answered when the test says so.
class HeldSearches : public VLMSearchHelperServices {
 public:
  explicit HeldSearches(std::shared_ptr<VLMAccountManager> manager) : manager_(std::move(manager)) {}
  VLMShadowRef<VLMFolder> selected_folder() override { return manager_->my_selected_folder; }
  void search(const std::shared_ptr<VLMSearchInfo>& info, VLMActionManager::SearchCompletion completion) override {
    asked.push_back({info, std::move(completion)});
  }
  void clean_search(std::int64_t, bool, VLMActionManager::CleanCompletion completion) override { completion(0, std::nullopt); }
  struct Asked {
    std::shared_ptr<VLMSearchInfo> info;
    VLMActionManager::SearchCompletion completion;
  };
  std::vector<Asked> asked;

 private:
  std::shared_ptr<VLMAccountManager> manager_;
};

class ViewerFollowsList : public VLMTwoAccountsFixture {
 protected:
  void SetUp() override {
    VLMTwoAccountsFixture::SetUp();
    // No sender pictures, and selections mark nothing read (the threads' marks stay the test's).
    preferences.values = {{"pref_show_icons", VLMPreferenceValue(std::int64_t{0})}, {"pref_mark_as_read", VLMPreferenceValue(std::int64_t{4})}};
    ASSERT_TRUE(gtk_ready()) << "no display";
    VLMColorManager::shared().set_light_palette();
    VLMConfig& config = VLMConfig::shared();
    saved_render_ = config.app_render_path;
    saved_files_ = config.app_file_path;
    saved_assets_ = VLMHtmlManager::shared().render_assets_path;
    std::filesystem::create_directories(folder.path() / "Render" / "Assets");
    config.app_render_path = (folder.path() / "Render").string();
    config.app_file_path = (folder.path() / "Files").string();
    VLMHtmlManager::shared().render_assets_path = (folder.path() / "Render" / "Assets").string();

    stack->perform_sync([&](Transaction& t) {
      VLMPathUtility::create_account_path(alice.in(t));
      alice.folder(t, folder_type::generic).set_path("Work");
      for (int i = 0; i < 12; ++i) {
        std::vector<folder_type> types = {folder_type::inbox, folder_type::all_mail};
        if (i % 4 == 0) types.push_back(folder_type::generic);
        VLMThread thread = add_thread(t, alice, types);
        VLMMessage message = thread.messages().front();
        message.set_subject("Thread number " + std::to_string(i));
        message.set_html(std::string("<p>Body of thread ") + std::to_string(i) + "</p>");
        VLMThreadUtility::refresh_thread(thread, t);
      }
    });

    manager = std::make_shared<VLMAccountManager>(defaults);
    VLMMessageListServices services = quiet_list_services(manager, preferences, center, stack);
    services.clock = clock;
    list = std::make_shared<VLMMessageListPane>(services);

    searches = std::make_shared<HeldSearches>(manager);
    box = std::make_shared<VLMSearchFieldViewController>(manager, searches);

    VLMDetailViewerServices viewer_services = quiet_viewer_services(manager, preferences, clock);
    viewer_services.notifications = &center;
    viewer = std::make_shared<VLMDetailFullWebViewController>(viewer_services);
    viewer->detail_delegatex = std::static_pointer_cast<VLMMessageViewControllerProtocol>(list);
    viewer->on_page_loaded = [this](VLMDetailWKWebView& view) { loaded[&view] = view.page_url(); };
    // As the shell adds them: the list, then the viewer.
    box->search_field_multi_delegatex.add(std::static_pointer_cast<VLMSearchFieldViewControllerProtocol>(list));
    box->search_field_multi_delegatex.add(std::static_pointer_cast<VLMSearchFieldViewControllerProtocol>(viewer));

    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 600);
    auto* panes = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    box->view().set_size_request(340, 25);
    box->view().set_halign(Gtk::Align::START);
    column->append(box->view());
    list->VLMViewController::view().set_size_request(380, 560);
    list->VLMViewController::view().set_vexpand(true);
    column->append(list->VLMViewController::view());
    panes->append(*column);
    viewer->view().set_hexpand(true);
    panes->append(viewer->view());
    window->set_child(*panes);
    window->present();
    host = list->host_view();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(wait_until([&] { return host->get_mapped() && host->get_height() > 0 && viewer->view().get_width() > 0; }));
    ASSERT_TRUE(focus_window(*host));
    viewer->start();
    list->start_list();
    select_folder(folder_type::inbox);
    ASSERT_TRUE(settled()) << state();
  }
  void TearDown() override {
    if (viewer) viewer->render_queue.wait_until_all_operations_are_finished();
    nova::drain_main_queue();
    if (window) {
      window->unset_child();
      window->destroy();
    }
    window.reset();
    box.reset();
    viewer.reset();
    list.reset();
    if (scheme_) FakeColorScheme::change(*scheme_, false);
    nova::drain_main_queue();
    manager.reset();
    VLMConfig::shared().app_render_path = saved_render_;
    VLMConfig::shared().app_file_path = saved_files_;
    VLMHtmlManager::shared().render_assets_path = saved_assets_;
    VLMTwoAccountsFixture::TearDown();
  }

  // ---- Steps, as the user takes them ----
  void select_folder(folder_type type) {
    manager->select_folder(stack->perform_read([&](Transaction& t) { return VLMFolderRef(alice.folder(t, type)); }), false);
  }
  void click_row(int row) {
    OVLTableView& table = *list->VLMMessageViewController::table_view();
    const double y = row * 100.0 + 50.0 - table.scroll_view->visible_rect().origin.y;
    ASSERT_TRUE(click_at(*host, 150, y));
  }
  void press(const std::string& key) { ASSERT_TRUE(press_key(key)); }
  // The desktop turns to the dark appearance or back, as the process's appearance watcher hears
  // it (the watcher then sets GTK's preference, which the windows follow); returns once the list
  // has laid its rows out anew, none of its layers from before left.
  void switch_appearance(bool dark) {
    if (!scheme_) {
      scheme_ = std::make_shared<FakeColorScheme::State>();
      VLMDarkMode::shared().set_source(std::make_unique<FakeColorScheme>(scheme_));
      VLMDarkMode::shared().start();
    }
    const OVLTableView& table = *list->VLMMessageViewController::table_view();
    const auto before = table.row_views;
    FakeColorScheme::change(*scheme_, dark);
    ASSERT_TRUE(wait_until([&] {
      return std::none_of(before.begin(), before.end(), [&](const auto& view) {
        return std::find(table.row_views.begin(), table.row_views.end(), view) != table.row_views.end();
      });
    })) << "the list was not laid out again";
  }
  // What archiving does to the store once it is done: the thread's messages leave the Inbox.
  void archive_selected() { archive(manager->my_selected_threads); }
  void archive(const VLMThreadRefs& threads) {
    ASSERT_FALSE(threads.empty());
    stack->perform_sync([&](Transaction& t) {
      for (const VLMThreadRef& ref : threads) {
        for (const VLMMessage& message : ref.in(t).messages())
          VLMMessageUtility::remove_from_folder(message, alice.folder(t, folder_type::inbox), t);
      }
    });
  }
  // What a sync does when new mail arrives in the Inbox: a new thread, the newest.
  void mail_arrives(const std::string& subject) {
    stack->perform_sync([&](Transaction& t) {
      VLMThread thread = add_thread(t, alice, {folder_type::inbox, folder_type::all_mail});
      VLMMessage message = thread.messages().front();
      message.set_subject(subject);
      message.set_html("<p>" + subject + "</p>");
      VLMThreadUtility::refresh_thread(thread, t);
    });
  }
  void click_search_field() {
    ASSERT_TRUE(click_at(*box->search_field, 40, box->search_field->get_height() / 2.0));
    ASSERT_TRUE(wait_until([&] { return box->search_field->has_focus_within(); }));
  }
  void type(const std::string& keys) {
    for (char key : keys) ASSERT_TRUE(press_key(std::string(1, key)));
    ASSERT_TRUE(wait_until([&] { return std::string(box->search_field->get_text()).ends_with(keys); }));
    advance(VLMSearchFieldViewController::typing_pause);
  }
  // The server's answer to the last search: the threads of these numbers are found (tagged with
  // the search's index, as the search stores them), then the answer comes.
  void answer_search(const std::vector<int>& numbers) {
    ASSERT_FALSE(searches->asked.empty());
    HeldSearches::Asked asked = searches->asked.back();
    stack->perform_sync([&](Transaction& t) {
      for (int number : numbers) thread_number(t, number).set_search_index(asked.info->search_index);
    });
    asked.completion(std::nullopt);
  }
  void clear_search() {
    ASSERT_TRUE(click_at(*box->search_field, box->search_field->get_width() - 10.0, box->search_field->get_height() / 2.0));
    ASSERT_TRUE(wait_until([&] { return !box->searching; }));
  }
  void advance(nova::Duration by) {
    clock->advance(by);
    nova::drain_main_queue();
  }

  // What the star command does to the stored messages of the selected thread: into the Starred
  // folder or out of it.
  void star_selected(bool on) {
    const VLMThreadRefs threads = manager->my_selected_threads;
    ASSERT_FALSE(threads.empty());
    stack->perform_sync([&](Transaction& t) {
      for (const VLMMessage& message : VLMThreadUtility::get_messages(threads.front().in(t))) {
        if (on) {
          message.add_to_folders(alice.folder(t, folder_type::starred));
        } else {
          message.remove_from_folders(alice.folder(t, folder_type::starred));
        }
        VLMMessageUtility::flags_from_folders(message, false, t);
      }
    });
  }

  // ---- What the window shows ----
  VLMThread thread_number(Transaction& t, int number) {
    for (const VLMThread& thread : VLMThread::fetch(t, VLMThread::request())) {
      for (const VLMMessage& message : thread.messages())
        if (message.subject() == "Thread number " + std::to_string(number)) return thread;
    }
    return VLMThread();
  }
  // The zguids of the threads of the list's selected rows, in row order.
  std::vector<std::string> list_selection() {
    std::vector<std::string> zguids;
    const auto& monitor = list->monitor();
    if (!monitor) return zguids;
    for (std::int64_t row : list->VLMMessageViewController::table_view()->selected_rows) {
      if (row < 0 || static_cast<std::size_t>(row) >= monitor->count()) continue;
      stack->perform_read([&](Transaction& t) {
        VLMThreadSort sort(t.object(monitor->object_at(static_cast<std::size_t>(row))));
        if (sort && sort.thread()) zguids.push_back(sort.thread().zguid());
      });
    }
    return zguids;
  }
  // The thread of the list's row.
  VLMThreadRef thread_of_row(std::int64_t row) {
    const auto& monitor = list->monitor();
    return stack->perform_read([&](Transaction& t) {
      VLMThreadSort sort(t.object(monitor->object_at(static_cast<std::size_t>(row))));
      return VLMThreadRef(sort.thread());
    });
  }
  std::vector<std::string> manager_selection() {
    std::vector<std::string> zguids;
    stack->perform_read([&](Transaction& t) {
      for (const VLMThreadRef& ref : manager->my_selected_threads)
        if (VLMThread thread = ref.in(t)) zguids.push_back(thread.zguid());
    });
    return zguids;
  }
  // The zguids of the threads the list's rows show, and those it should show.
  std::multiset<std::string> list_rows() {
    std::multiset<std::string> zguids;
    const auto& monitor = list->monitor();
    if (!monitor) return zguids;
    const std::int64_t rows = list->VLMMessageViewController::table_view()->number_of_rows;
    stack->perform_read([&](Transaction& t) {
      for (std::int64_t row = 0; row < rows && static_cast<std::size_t>(row) < monitor->count(); ++row) {
        VLMThreadSort sort(t.object(monitor->object_at(static_cast<std::size_t>(row))));
        if (sort && sort.thread()) zguids.insert(sort.thread().zguid());
      }
    });
    return zguids;
  }
  std::multiset<std::string> expected_rows() {
    std::multiset<std::string> zguids;
    stack->perform_read([&](Transaction& t) {
      const VLMFolder shown = manager->my_selected_folder.in(t);
      std::optional<std::int64_t> search;
      if (box->searching && box->search_helper().current_search_info)
        search = box->search_helper().current_search_info->search_index;
      for (const VLMThread& thread : VLMThread::fetch(t, VLMThread::request())) {
        bool in = false;
        if (search) {
          in = thread.search_index() == *search;
        } else {
          for (const VLMFolder& f : thread.folders()) in = in || f.object_id() == shown.object_id();
        }
        if (in) zguids.insert(thread.zguid());
      }
    });
    return zguids;
  }
  // The page views on screen: shown and not faded out.
  std::vector<VLMDetailWKWebView*> visible_pages() {
    std::vector<VLMDetailWKWebView*> shown;
    for (const auto& view : viewer->wk_circular_buffer)
      if (view->widget().get_visible() && view->widget().get_opacity() > 0.0) shown.push_back(view.get());
    return shown;
  }
  // One page on screen, the current one, loaded with the page of the list's selected thread (the
  // empty page without one), and the list's rows those of its folder or search.
  bool agrees() {
    const std::vector<std::string> selected = list_selection();
    const std::string wanted = selected.empty() ? std::string() : selected.front();
    const auto pages = visible_pages();
    if (pages.size() != 1 || pages.front() != viewer->current_view) return false;
    // The view reported the end of the page it was asked for last, not of an earlier one.
    const auto reported = loaded.find(pages.front());
    if (reported == loaded.end() || reported->second != pages.front()->page_url()) return false;
    // A thread's page lies in the render folder under the thread's zguid.
    if (!wanted.empty() && pages.front()->page_url().find(wanted) == std::string::npos) return false;
    // And the view shows that page, not an empty one or one it showed before.
    if (pages.front()->page_url().empty() || shown_document(*pages.front()) != pages.front()->page_url()) return false;
    return viewer->last_thread_zguid == wanted && manager_selection() == list_selection() &&
           list_rows() == expected_rows();
  }
  // The address of the document the view shows ("" while it answers nothing).
  std::string shown_document(VLMDetailWKWebView& view) {
    std::optional<std::string> answer;
    bool done = false;
    view.evaluate_javascript("location.href", [&](std::optional<std::string> json, std::optional<std::string>) {
      if (json) {
        try {
          const nlohmann::json value = nlohmann::json::parse(*json);
          if (value.is_string()) answer = value.get<std::string>();
        } catch (const nlohmann::json::exception&) {
        }
      }
      done = true;
    });
    wait_until([&] { return done; });
    return answer.value_or("");
  }
  // The current view shows the page of the list's selected thread or, while that page is still
  // to come, nothing: never the page of another thread.
  bool shows_no_other_thread() {
    const std::vector<std::string> selected = list_selection();
    if (selected.empty() || !viewer->current_view) return false;
    VLMDetailWKWebView& view = *viewer->current_view;
    return wait_until([&] {
      if (view.is_loading()) return false;
      const std::string shown = shown_document(view);
      return shown == "about:blank" || shown.find(selected.front()) != std::string::npos;
    }, 20s);
  }
  std::string shown_documents() {
    std::string text;
    for (const auto& view : viewer->wk_circular_buffer)
      text += std::string(" [") + (view.get() == viewer->current_view ? "current " : "") + shown_document(*view) + "]";
    return text;
  }
  // The star of the shown page's message, its picture and opacity ("" when the page has none).
  std::string page_star() {
    std::optional<std::string> answer;
    bool done = false;
    viewer->current_view->evaluate_javascript(
        "(() => { const s = document.querySelector('.vlm_star img');"
        " return s ? s.getAttribute('src').split('/').pop() + ' ' + s.style.opacity : ''; })()",
        [&](std::optional<std::string> json, std::optional<std::string>) {
          answer = json;
          done = true;
        });
    wait_until([&] { return done; });
    return answer.value_or("none");
  }
  // The shown page follows a star given to the selected thread and taken back, as its render
  // would draw it.
  // The star is given as soon as the page has loaded, as a user pressing "s" at once would.
  bool page_follows_stars() {
    // A list that agrees with the viewer may still be about to select its first row (after a
    // search's answer, say): the star goes to a thread once one is selected and shown.
    const bool selected = wait_until([&] {
      advance(VLMDetailPageStack::slide_duration);
      advance(VLMMessageViewController::rest_after);
      return !manager->my_selected_threads.empty() && agrees();
    });
    if (!selected) {
      ADD_FAILURE() << "no thread selected to star: " << state();
      return false;
    }
    for (bool on : {true, false}) {
      star_selected(on);
      const std::string wanted = on ? "\"icons8-star-selected.svg 1\"" : "\"icons8-star.svg 0.2\"";
      if (!wait_until([&] { return page_star() == wanted; })) {
        ADD_FAILURE() << (on ? "starred: " : "unstarred: ") << page_star();
        return false;
      }
    }
    return true;
  }
  // Lets the slides end and the pages load, then answers whether the window agrees with itself.
  bool settled() {
    return wait_until([&] {
      advance(VLMDetailPageStack::slide_duration);
      advance(VLMMessageViewController::rest_after);
      return agrees();
    });
  }
  std::string state() {
    std::string text = "list selection:";
    for (const auto& z : list_selection()) text += " " + z;
    text += "; manager selection:";
    for (const auto& z : manager_selection()) text += " " + z;
    text += "; rows " + std::to_string(list_rows().size()) + " of " + std::to_string(expected_rows().size());
    text += "; viewer thread " + viewer->last_thread_zguid.value_or("none") + "; pages:";
    for (const auto& view : viewer->wk_circular_buffer) {
      text += std::string(" [") + (view.get() == viewer->current_view ? "current " : "") +
              (view->widget().get_visible() ? "shown " : "hidden ") + std::to_string(view->widget().get_opacity()) + " " +
              view->page_url() + (loaded.count(view.get()) ? " loaded " + loaded[view.get()] : " unloaded") + " doc=" + shown_document(*view) + "]";
    }
    return text;
  }

  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use_clock{clock};
  nova::UserDefaults defaults{folder.path() / "defaults.ini"};
  nova::test::MapPreferences preferences;
  nova::NotificationCenter center;
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<VLMMessageListPane> list;
  std::shared_ptr<HeldSearches> searches;
  std::shared_ptr<VLMSearchFieldViewController> box;
  std::shared_ptr<VLMDetailFullWebViewController> viewer;
  std::unique_ptr<Gtk::Window> window;
  OVLNSControllerView* host = nullptr;
  // Each view's last reported end of a page: the page it was asked for then.
  std::map<VLMDetailWKWebView*, std::string> loaded;

 private:
  std::shared_ptr<FakeColorScheme::State> scheme_;
  std::optional<std::string> saved_render_;
  std::optional<std::string> saved_files_;
  std::string saved_assets_;
};

// The list's selected row.
std::int64_t first_selected(VLMMessageListPane& list) {
  const auto& rows = list.VLMMessageViewController::table_view()->selected_rows;
  return rows.empty() ? -1 : *rows.begin();
}

TEST_F(ViewerFollowsList, RowsClickedAndKeyedQuicklyInARow) {
  for (int row : {1, 2, 3, 2, 4}) click_row(row);
  ASSERT_TRUE(wait_until([&] { return first_selected(*list) == 4; }));
  EXPECT_TRUE(settled()) << state();
  // Each move a little before the last slide has ended.
  for (const char* key : {"Up", "Up", "Down", "Up", "Up"}) {
    press(key);
    advance(100ms);
  }
  ASSERT_TRUE(wait_until([&] { return first_selected(*list) == 1; }));
  EXPECT_TRUE(settled()) << state();
}

TEST_F(ViewerFollowsList, ThreadsArchivedOneAfterTheOther) {
  click_row(2);
  ASSERT_TRUE(settled()) << state();
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::string> archived = list_selection();
    archive_selected();
    // The row leaves and the list selects the next one while the slides still run.
    ASSERT_TRUE(wait_until([&] {
      advance(50ms);
      return list_rows().size() == 11u - i && !list_selection().empty() && list_selection() != archived &&
             manager_selection() == list_selection();
    })) << state();
  }
  EXPECT_TRUE(settled()) << state();
  EXPECT_EQ(list_rows().size(), 9u);
  EXPECT_TRUE(page_follows_stars());
}

TEST_F(ViewerFollowsList, ASearchItsAnswerANewerSearchAndTheClearedSearch) {
  click_row(3);
  ASSERT_TRUE(settled()) << state();
  click_search_field();
  EXPECT_TRUE(settled()) << "a search mode begins with no rows: " << state();
  type("abc");
  answer_search({1, 5, 7});
  EXPECT_TRUE(settled()) << state();
  EXPECT_EQ(list_rows().size(), 3u);
  EXPECT_TRUE(page_follows_stars());
  type("d");
  answer_search({2, 6});
  EXPECT_TRUE(settled()) << state();
  EXPECT_EQ(list_rows().size(), 2u);
  clear_search();
  EXPECT_TRUE(settled()) << state();
  EXPECT_EQ(list_rows().size(), 12u);
}

TEST_F(ViewerFollowsList, FoldersSwitchedBackAndForth) {
  for (folder_type type : {folder_type::generic, folder_type::inbox, folder_type::generic}) {
    select_folder(type);
    advance(100ms);
  }
  EXPECT_TRUE(settled()) << state();
  EXPECT_EQ(list_rows().size(), 3u);
  EXPECT_TRUE(page_follows_stars());
  select_folder(folder_type::inbox);
  EXPECT_TRUE(settled()) << state();
  EXPECT_EQ(list_rows().size(), 12u);
  // A folder without threads: no row selected, and the viewer shows no thread either.
  click_row(2);
  ASSERT_TRUE(settled()) << state();
  select_folder(folder_type::sent);
  EXPECT_TRUE(settled()) << state();
  EXPECT_EQ(list_rows().size(), 0u);
  select_folder(folder_type::inbox);
  EXPECT_TRUE(settled()) << state();
}

TEST_F(ViewerFollowsList, FoldersSwitchedWhileRowsLeave) {
  click_row(1);
  ASSERT_TRUE(settled()) << state();
  archive_selected();
  nova::drain_main_queue();
  select_folder(folder_type::generic);
  nova::drain_main_queue();
  select_folder(folder_type::inbox);
  EXPECT_TRUE(settled()) << state();
  EXPECT_EQ(list_rows().size(), 11u);
  EXPECT_EQ(list->VLMMessageViewController::table_view()->number_of_rows, 11);
}

// The list's change sets wait their turn while the rows of an earlier one still move; a folder
// switched away and back in that time reloads the list, and the sets of the old list must not
// move the new list's rows or selection when their turn comes.
TEST_F(ViewerFollowsList, FoldersSwitchedWhileChangesWaitTheirTurn) {
  click_row(1);
  ASSERT_TRUE(settled()) << state();
  archive_selected();
  nova::drain_main_queue();  // the row leaves
  mail_arrives("Thread number 12");
  nova::drain_main_queue();  // the new row waits for the leaving one
  select_folder(folder_type::generic);
  nova::drain_main_queue();
  select_folder(folder_type::inbox);
  nova::drain_main_queue();
  EXPECT_TRUE(settled()) << state();
  EXPECT_EQ(list_rows().size(), 12u);
  EXPECT_EQ(first_selected(*list), 0);
}

TEST_F(ViewerFollowsList, SearchClearedWhileRowsArrive) {
  click_search_field();
  type("abc");
  answer_search({1, 5, 7});
  nova::drain_main_queue();
  clear_search();
  EXPECT_TRUE(settled()) << state();
  EXPECT_EQ(list_rows().size(), 12u);
  EXPECT_EQ(list->VLMMessageViewController::table_view()->number_of_rows, 12);
}

TEST_F(ViewerFollowsList, EverythingQuicklyInARow) {
  for (int round = 0; round < 3; ++round) {
    click_row(1 + round);
    advance(100ms);
    archive_selected();
    advance(100ms);
    click_search_field();
    type("x" + std::to_string(round));
    answer_search({3 + round, 8});
    advance(100ms);
    clear_search();
    advance(100ms);
    select_folder(folder_type::generic);
    advance(100ms);
    select_folder(folder_type::inbox);
    advance(100ms);
    click_row(0);
    EXPECT_TRUE(settled()) << "round " << round << ": " << state();
  }
}

// A switch of the desktop's appearance makes the list lay its rows out again a moment later:
// the thread the viewer shows stays selected and highlighted in the list, and a row archived
// afterwards leaves that selection where it is.
TEST_F(ViewerFollowsList, TheAppearanceSwitchedWhileAThreadIsShown) {
  click_row(3);
  ASSERT_TRUE(settled()) << state();
  const std::vector<std::string> chosen = list_selection();
  OVLTableView& table = *list->VLMMessageViewController::table_view();
  for (bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    switch_appearance(dark);
    EXPECT_EQ(list_selection(), chosen);
    EXPECT_TRUE(settled()) << state();
    const auto shown = std::find_if(table.row_views.begin(), table.row_views.end(),
                                    [](const auto& view) { return view->row() == 3; });
    ASSERT_NE(shown, table.row_views.end());
    EXPECT_TRUE((*shown)->selected);
  }
  archive({thread_of_row(0)});
  ASSERT_TRUE(wait_until([&] {
    advance(50ms);
    return list_rows().size() == 11u;
  })) << state();
  EXPECT_TRUE(settled()) << state();
  EXPECT_EQ(list_selection(), chosen);
  EXPECT_EQ(first_selected(*list), 2);
}

// Rows selected with Shift keep their anchor through the appearance's reload: Shift+Up then
// extends the selection above the row clicked first.
TEST_F(ViewerFollowsList, TheAppearanceSwitchedOverRowsSelectedWithShift) {
  // The viewer shows several threads in one page of its own: it follows the list when the
  // account manager holds the list's threads and the viewer took them.
  const auto follows = [&] {
    const std::vector<std::string> selected = list_selection();
    return wait_until([&] {
      advance(VLMDetailPageStack::slide_duration);
      return !selected.empty() && manager_selection() == selected && viewer->last_thread_zguid == selected.front();
    });
  };
  click_row(1);
  ASSERT_TRUE(settled()) << state();
  ASSERT_TRUE(xdotool({"keydown", "shift"}));
  click_row(3);
  ASSERT_TRUE(xdotool({"keyup", "shift"}));
  OVLTableView& table = *list->VLMMessageViewController::table_view();
  ASSERT_TRUE(wait_until([&] { return table.selected_rows.size() == 3; }));
  ASSERT_TRUE(follows()) << state();
  const std::vector<std::string> chosen = list_selection();
  switch_appearance(true);
  EXPECT_EQ(list_selection(), chosen);
  EXPECT_TRUE(follows()) << state();
  press("shift+Up");
  ASSERT_TRUE(wait_until([&] { return list_selection().size() != chosen.size(); })) << state();
  EXPECT_EQ(table.selected_rows, (std::set<std::int64_t>{0, 1, 2, 3}));
  EXPECT_TRUE(follows()) << state();
}

// The appearance switched as the shown thread is archived: the list's reload may come while the
// row's leaving still waits its turn, and the list and the viewer agree once both have settled.
TEST_F(ViewerFollowsList, TheAppearanceSwitchedAsTheShownThreadIsArchived) {
  click_row(3);
  ASSERT_TRUE(settled()) << state();
  const std::vector<std::string> archived = list_selection();
  archive_selected();
  switch_appearance(true);
  EXPECT_TRUE(settled()) << state();
  EXPECT_EQ(list_rows().size(), 11u);
  EXPECT_NE(list_selection(), archived);
}

// A row clicked while a long store write (a sync storing a batch, say) holds the writer: the
// page view that slid in shows nothing of the thread it showed before, and then the clicked
// thread's page, while the write still runs.
TEST_F(ViewerFollowsList, ARowClickedWhileTheStoreWritesShowsItsPage) {
  for (int row : {1, 2}) {
    click_row(row);
    ASSERT_TRUE(settled()) << state();
  }
  HeldStoreWrite held(*stack);
  click_row(3);
  ASSERT_TRUE(wait_until([&] { return first_selected(*list) == 3 && viewer->last_thread_zguid == list_selection().front(); }));
  advance(VLMDetailPageStack::slide_duration);
  EXPECT_TRUE(shows_no_other_thread()) << state() << "; documents:" << shown_documents();
  EXPECT_TRUE(settled()) << "the page waits for the store's write: " << state();
  held.release();
  EXPECT_TRUE(settled()) << state();
}

}  // namespace
