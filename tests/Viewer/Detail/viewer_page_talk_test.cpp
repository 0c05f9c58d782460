// The viewer and its page without a web view: the page calls land in a recorder standing for the
// current view, the actions in a recorder standing for the action manager, the avatar answers
// and attachment downloads come from stand-ins; the store and the render folder are the
// fixture's, the waits of the thread expansion run on a manual clock.
#include "Accounts/Manager/VLMAccountManager.h"
#include "Actions/Manager/VLMComposerLauncher.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/Web/PageCall.h"
#include "Sync/Attachments/VLMAttachmentsMessageOperation.h"
#include "Viewer/Attachments/VLMViewerAttachmentManager.h"
#include "Viewer/Calls/VLMJsExecuteOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Viewer/Detail/VLMDetailFullWebViewController.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Viewer/Render/RenderFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

// Stands for the current page view: records every script and answers at once (or with an
// error when told to).
class PageRecorder : public VLMDetailWebViewProtocol {
 public:
  void wk_show_render() override {}
  void wk_show_message_content(const std::optional<std::string>&) override {}
  void evaluate_javascript(const std::string& script, ScriptCompletion completion) override {
    // Noted before the answer is given, so a call that the page fails is still counted.
    scripts.push_back(script);
    // A caller may pass no completion when it does not care for the answer.
    if (!completion) return;
    if (fail) {
      completion(std::nullopt, std::string("page error"));
    } else {
      completion(std::string("true"), std::nullopt);
    }
  }
  // The decoded arguments of the calls of `function`, in order.
  std::vector<nlohmann::json> calls_of(const std::string& function) const {
    // A script looks like name('base64'), so the argument lies between the head and the closing
    // two characters. For "f('QQ==')" the head takes 3 of the 9 characters and the end 2, which
    // leaves the 4 of "QQ==".
    std::vector<nlohmann::json> found;
    const std::string head = function + "('";
    for (const auto& script : scripts) {
      // The head includes the bracket and quote, so a function whose name merely starts with the
      // asked one is not taken for it.
      if (script.rfind(head, 0) != 0) continue;
      const auto decoded = nova::web::base64_decode(script.substr(head.size(), script.size() - head.size() - 2));
      // An argument that is no base64 is kept as a null entry, so the number of calls found stays
      // right.
      found.push_back(decoded ? nlohmann::json::parse(*decoded) : nlohmann::json());
    }
    return found;
  }
  std::vector<std::string> scripts;
  // Read anew at each script, so a test can let the page fail for a while and then recover.
  bool fail = false;
};

// The viewer under test with only its current page replaced, so that everything it would send to a
// web view lands in the recorder.
class TalkingViewer : public VLMDetailFullWebViewController {
 public:
  using VLMDetailFullWebViewController::VLMDetailFullWebViewController;
  VLMDetailWebViewProtocol* my_web_view_current() override { return page; }
  // Not owned: it points at the fixture's recorder and is null until SetUp sets it.
  PageRecorder* page = nullptr;
};

// An operation that ends at once with the given attachments, as a finished download would.
VLMOperationPtr finished_download(VLMAttachmentManager::AttachmentList list, VLMAttachmentManager::Completion done) {
  // The list and the completion are copied into the block, because it runs later on whichever
  // queue the operation is added to.
  auto operation = std::make_shared<VLMBaseOperation>();
  operation->set_execute_block([list, done](VLMBaseOperation& op) {
    // The list is handed over before the operation finishes, so whoever waits for the operation
    // finds the completion already called.
    done(list, std::nullopt);
    op.finish(VLMValue(), std::nullopt);
  });
  return operation;
}

// Builds a viewer over a store with one account, an Inbox and a label, with services that record
// what is asked and carry nothing out. Tests set the viewer's state through show_thread and
// give_render, call it directly or through handle_page_command, and then look at the page scripts,
// runs and commands.
class ViewerPageTalk : public VLMRenderFixture {
 protected:
  void SetUp() override {
    VLMRenderFixture::SetUp();
    // The default stack is shared by the whole process, so the earlier one is kept here and put
    // back in TearDown.
    saved_stack_ = nova::data::Stack::default_stack();
    nova::data::Stack::set_default_stack(stack);
    stack->perform_sync([&](nova::data::Transaction& t) {
      VLMAccount made = make_account(t);
      // The objects belong to this transaction; the refs made from them are what the tests keep
      // and resolve again in later ones.
      account = VLMAccountRef(made);
      inbox = VLMFolderRef(make_folder(t, made, folder_type::inbox, "INBOX"));
      label = VLMFolderRef(make_folder(t, made, folder_type::generic, "Work"));
      return 0;
    });
    manager = std::make_shared<VLMAccountManager>(defaults);
    manager->my_selected_folder = inbox;
    VLMDetailViewerServices services;
    services.account_manager = manager;
    services.preferences = &preferences;
    services.clock = clock;
    // Runs and commands are two separate ways out of the viewer, kept in two lists so that a test
    // can tell which one was taken.
    services.run = [this](std::shared_ptr<VLMRunActionInfo> info) { runs.push_back(info); };
    services.run_action = [this](VLMActionCommand command) { commands.push_back(std::move(command)); };
    services.get_icon = [this](const std::string& mail, const std::string&, bool fetch, VLMIconManager::IconCompletion done) {
      icon_asks.push_back({mail, fetch});
      // Every mail gets the same picture, and gets it before the call returns; only the recorded
      // asks differ.
      auto answer = std::make_shared<VLMGetIconResult>();
      answer->ir_path = avatar_file;
      done(answer);
    };
    services.thread_attachments_op = [this](const VLMThread&, VLMAttachmentManager::Completion done) {
      // The member is read when the operation is asked for, so a test can fill it after SetUp.
      return finished_download(download, done);
    };
    services.message_attachments_op = [this](const VLMMessage&, VLMAttachmentManager::Completion done) {
      return finished_download(download, done);
    };
    services.downloads_folder = [this] { return std::optional<std::filesystem::path>(downloads()); };
    // Beside the folders of the rendered threads, which is why a page reaches its pictures through
    // "../Icons".
    services.icon_folder = [this] { return std::optional<std::filesystem::path>(render() / "Icons"); };
    services.reveal = [this](const std::filesystem::path& file) { revealed.push_back(file); };
    viewer = std::make_shared<TalkingViewer>(services);
    viewer->page = &page;
    std::filesystem::create_directories(downloads());
    std::ofstream(avatar_file) << "png";
  }
  void TearDown() override {
    // Work under way still uses the viewer, the store and this fixture. So the queues are emptied
    // first, then the main queue with whatever they posted to it, and only then do the viewer and
    // the test's stack go.
    viewer->render_queue.cancel_all_operations();
    viewer->render_queue.wait_until_all_operations_are_finished();
    // Only waited for, not cancelled: a save that has begun is allowed to end.
    viewer->attachment_export_queue.wait_until_all_operations_are_finished();
    nova::drain_main_queue();
    viewer.reset();
    nova::data::Stack::set_default_stack(saved_stack_);
    VLMRenderFixture::TearDown();
  }

  std::filesystem::path downloads() const { return folder.path() / "Downloads"; }
  template <class F>
  auto read(F&& body) -> std::invoke_result_t<F&, nova::data::Transaction&> {
    return stack->perform_read([&](nova::data::Transaction& t) { return body(t); });
  }

  // A thread of `count` messages in the Inbox, shown by the viewer.
  VLMThreadRef show_thread(int count) {
    VLMThreadRef made;
    stack->perform_sync([&](nova::data::Transaction& t) {
      made = VLMThreadRef(make_thread(t, account.in(t), count, {inbox.in(t)}));
      return 0;
    });
    // Sets by hand what showing a thread would leave in the viewer, without rendering anything.
    viewer->last_threads = VLMThreadRefs{made};
    viewer->last_thread_ref = made;
    viewer->last_thread_zguid = read([&](nova::data::Transaction& t) { return made.in(t).zguid(); });
    // A test may show several threads in turn; the selection and expansion of the one before must
    // not carry over.
    viewer->selected_message_ref = {};
    viewer->is_expanded = false;
    return made;
  }
  std::vector<VLMShadowRef<VLMMessage>> messages_of(const VLMThreadRef& thread) {
    return read([&](nova::data::Transaction& t) {
      std::vector<VLMShadowRef<VLMMessage>> list;
      // The messages in the Inbox, in the order the page shows them: index 0 is the first, the
      // last index the newest.
      for (const VLMMessage& m : VLMThreadUtility::get_folder_messages(thread.in(t), inbox.in(t))) list.emplace_back(m);
      return list;
    });
  }
  std::string page_id(const VLMShadowRef<VLMMessage>& message) {
    // The form of a message's id that the page uses, with "_" where the stored id has "-".
    return read([&](nova::data::Transaction& t) { return VLMHtmlRenderUtility::page_id(message.in(t).zguid()); });
  }
  // A rendered page for the shown thread, so that the steps needing one find it.
  void give_render(const VLMThreadRef& thread) {
    const std::string zguid = read([&](nova::data::Transaction& t) { return thread.in(t).zguid(); });
    std::filesystem::create_directories(render() / zguid);
    // Only the folder is made; the render names a body.html that is not written, as the steps
    // tested here need just its path.
    viewer->last_render = std::make_shared<VLMRenderResult>(render() / zguid / "body.html", false);
  }

  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  // Built from the clock above, so it has to be declared after it.
  nova::ScopedClock use_clock{clock};
  // The defaults file and the avatar file lie in this folder, so it must be declared before both.
  nova::test::ScratchFolder scratch;
  nova::UserDefaults defaults{scratch.path() / "defaults.ini"};
  VLMPreferenceData preferences;
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<TalkingViewer> viewer;
  // The viewer holds a plain pointer to this member, which would be destroyed before the viewer by
  // order of declaration; TearDown resets the viewer earlier for that reason.
  PageRecorder page;
  VLMAccountRef account;
  VLMFolderRef inbox;
  VLMFolderRef label;
  std::vector<std::shared_ptr<VLMRunActionInfo>> runs;
  std::vector<VLMActionCommand> commands;
  struct IconAsk {
    std::string mail;
    bool fetch;
  };
  std::vector<IconAsk> icon_asks;
  std::filesystem::path avatar_file = scratch.path() / "avatar-s.png";
  VLMAttachmentManager::AttachmentList download;
  std::vector<std::filesystem::path> revealed;

 private:
  std::shared_ptr<nova::data::Stack> saved_stack_;
};

// ---- Commands ----

TEST_F(ViewerPageTalk, TheFirstKeyOfTheTableThatFitsDecides) {
  const VLMThreadRef thread = show_thread(2);
  const auto messages = messages_of(thread);
  const std::string label_zguid = read([&](nova::data::Transaction& t) { return label.in(t).zguid(); });

  // Both keys: only the folder is selected, nothing is starred.
  viewer->handle_page_command({{"vlm_star", page_id(messages[0])}, {"vlm_label_select", label_zguid}});
  // The label key wins although the star key is there too, so the order of the viewer's own table
  // counts and a message carries out one command at most.
  EXPECT_EQ(manager->my_selected_folder.id(), label.id());
  EXPECT_TRUE(runs.empty());
  // Put back because the forward below is expected to carry the Inbox as its current folder.
  manager->my_selected_folder = inbox;

  // A value that is no text passes the key over; the next that fits runs.
  viewer->handle_page_command({{"vlm_reply", 5}, {"vlm_forward", "x"}});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]->action_type, vlm_action_type::forward);
  ASSERT_TRUE(runs[0]->threads);
  EXPECT_EQ(runs[0]->threads->front().id(), thread.id());
  EXPECT_EQ(runs[0]->current_folder.id(), inbox.id());

  // Page ids name messages with "_" for "-".
  const std::string id = page_id(messages[1]);
  // Without a "_" in the id the selection below would pass even if ids were compared unchanged,
  // and would prove nothing about the conversion.
  ASSERT_NE(id.find('_'), std::string::npos);
  viewer->handle_page_command({{"vlm_select_message", id}});
  EXPECT_EQ(viewer->selected_message_ref.id(), messages[1].id());
  viewer->handle_page_command({{"vlm_select_message", "no_such_message"}});
  // An id that matches no message clears the selection; it does not leave the earlier one
  // standing.
  EXPECT_FALSE(viewer->selected_message_ref);

  // Accepted and ignored, and unknown keys.
  runs.clear();
  viewer->handle_page_command({{"vlm_tweet", 1}});
  viewer->handle_page_command({{"vlm_unknown", "x"}});
  viewer->handle_page_command(nlohmann::json::object());
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(page.scripts.empty());

  // The several-threads page acts on the account manager's selection.
  manager->my_selected_threads = {thread};
  viewer->handle_page_command({{"vlm_multi_select_trash", 1}});
  // This command leaves through run_action, not through run, and takes its threads from the
  // manager, not from the viewer's last thread.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].action_type, vlm_action_type::trash);
  ASSERT_TRUE(commands[0].threads);
  EXPECT_EQ(commands[0].threads->front().id(), thread.id());
}

TEST_F(ViewerPageTalk, AStarTogglesThatMessageAlone) {
  const VLMThreadRef thread = show_thread(2);
  const auto messages = messages_of(thread);
  // One message is starred beforehand and the other is not, so the two equal page commands below
  // must lead to opposite actions.
  stack->perform_sync([&](nova::data::Transaction& t) {
    messages[0].in(t).set_starred(1);
    return 0;
  });
  viewer->handle_page_command({{"vlm_star", page_id(messages[0])}});
  viewer->handle_page_command({{"vlm_star", page_id(messages[1])}});
  ASSERT_EQ(runs.size(), 2u);
  // The page sends only the id; the direction comes from the mark in the store.
  EXPECT_EQ(runs[0]->action_type, vlm_action_type::mark_as_unstarred);
  EXPECT_EQ(runs[1]->action_type, vlm_action_type::mark_as_starred);
  ASSERT_TRUE(runs[0]->messages);
  ASSERT_EQ(runs[0]->messages->size(), 1u);
  EXPECT_EQ(runs[0]->messages->front().id(), messages[0].id());
  EXPECT_FALSE(runs[0]->threads) << "not the thread";
}

TEST_F(ViewerPageTalk, InTheUnifiedInboxALabelIsRemovedInTheThreadsOwnAccount) {
  const VLMThreadRef thread = show_thread(1);
  const std::string label_zguid = read([&](nova::data::Transaction& t) { return label.in(t).zguid(); });
  VLMFolderRef unified_inbox, unified_starred;
  stack->perform_sync([&](nova::data::Transaction& t) {
    // The unified account has folders of its own, which hold none of the test's threads and share
    // only their type with those of the real account.
    VLMAccount all = VLMAccount::create(t);
    all.set_accountType(static_cast<std::int16_t>(account_type::all));
    unified_inbox = VLMFolderRef(make_folder(t, all, folder_type::inbox, "INBOX"));
    unified_starred = VLMFolderRef(make_folder(t, all, folder_type::starred, "STARRED"));
    return 0;
  });
  manager->my_selected_folder = unified_inbox;
  // The current folder is unified, so it is swapped for the folder of the same type in the
  // thread's account: the unified Inbox becomes that account's INBOX.
  viewer->handle_page_command({{"vlm_label_remove", label_zguid}});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]->action_type, vlm_action_type::modify_label);
  EXPECT_EQ(runs[0]->current_folder.id(), inbox.id()) << "the thread's own account's Inbox";
  ASSERT_TRUE(runs[0]->folders_remove);
  EXPECT_EQ(runs[0]->folders_remove->front().id(), label.id());

  // The thread's account has no folder of that type: nothing runs.
  manager->my_selected_folder = unified_starred;
  viewer->handle_page_command({{"vlm_label_remove", label_zguid}});
  // Still the one run from before. The account was given an Inbox and a generic folder but no
  // starred one, so there is nothing to swap to.
  EXPECT_EQ(runs.size(), 1u);
}

TEST_F(ViewerPageTalk, TheAddressMenusComposeEntryAddressesTheComposer) {
  show_thread(1);
  VLMShadowRef<VLMAddress> ann;
  stack->perform_sync([&](nova::data::Transaction& t) {
    ann = VLMShadowRef<VLMAddress>(make_address(t, std::string("Ann Lee"), std::string("ann@x.org")));
    return 0;
  });
  // The command carries the address twice: as a ref, and as a composer entry in the bag's "to"
  // list, ready to be filled in.
  viewer->web_address_menu_action(vlm_action_type::compose_custom, ann);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].action_type, vlm_action_type::compose_custom);
  ASSERT_TRUE(commands[0].addresses);
  EXPECT_EQ(commands[0].addresses->front().id(), ann.id());
  ASSERT_TRUE(commands[0].composer_bag);
  ASSERT_EQ(commands[0].composer_bag->ci_to.size(), 1u);
  const VLMComposerAddress& to = commands[0].composer_bag->ci_to[0];
  EXPECT_EQ(to.mail(), "ann@x.org");
  EXPECT_EQ(to.name(), "Ann Lee");
  // The id joins mail and name with "_" and puts the name in lower case, so "Ann Lee" becomes "ann
  // lee".
  EXPECT_EQ(to.unique_composer_addres_id(), "ann@x.org_ann lee");
  EXPECT_TRUE(commands[0].composer_bag->ci_cc.empty());

  // An address without a mail asks for nothing.
  VLMShadowRef<VLMAddress> nameless;
  stack->perform_sync([&](nova::data::Transaction& t) {
    nameless = VLMShadowRef<VLMAddress>(make_address(t, std::string("No Mail"), std::nullopt));
    return 0;
  });
  viewer->web_address_menu_action(vlm_action_type::compose_custom, nameless);
  // The count stays at one: the entry with a name but no mail produced no command.
  EXPECT_EQ(commands.size(), 1u);
}

TEST_F(ViewerPageTalk, ADocumentReadyWatchesTheShownThreadOnce) {
  const VLMThreadRef thread = show_thread(2);
  const auto messages = messages_of(thread);
  // A change made before the page is ready (a star given at once) reaches it with the ready.
  stack->perform_sync([&](nova::data::Transaction& t) {
    messages[0].in(t).set_starred(1);
    return 0;
  });
  // Lets the notice of this change pass while nothing has been sent to the page yet, so that the
  // star can arrive only through the ready.
  nova::drain_main_queue();
  viewer->handle_page_command({{"mac_doc_ready", "1"}});
  // A second ready, as after a reload: it has to send the thread again but must not set up a
  // second watch on it.
  viewer->handle_page_command({{"mac_doc_ready", "1"}});
  nova::drain_main_queue();
  auto updates = page.calls_of("vlm_updated_thread");
  ASSERT_EQ(updates.size(), 2u) << "each ready sends the thread as it is";
  EXPECT_EQ(updates[1][page_id(messages[0])]["starred"], 1);
  EXPECT_EQ(page.calls_of("vlm_updated_label_thread").size(), 2u);

  stack->perform_sync([&](nova::data::Transaction& t) {
    // The thread and one of its messages change in the same transaction, which has to reach the
    // page as a single update.
    thread.in(t).set_gmailThreadId(std::string("changed"));
    messages[1].in(t).set_starred(1);
    return 0;
  });
  ASSERT_TRUE(nova::run_main_until([&] { return page.calls_of("vlm_updated_thread").size() > 2; }));
  // Waiting stops at the third call; this lets a further one come through, which a second monitor
  // would have sent.
  nova::drain_main_queue();
  updates = page.calls_of("vlm_updated_thread");
  // Two from the readies and one from the change; two monitors would have made it four.
  ASSERT_EQ(updates.size(), 3u) << "one monitor";
  EXPECT_EQ(updates[2][page_id(messages[1])]["starred"], 1);
  // An update carries the marks of the whole thread, so the star given earlier is in it along with
  // the new one.
  EXPECT_EQ(updates[2][page_id(messages[0])]["starred"], 1);
  EXPECT_EQ(page.calls_of("vlm_updated_label_thread").size(), 3u);
}

TEST_F(ViewerPageTalk, AThreadUpdateSendsMarksByPageIdAndTheLabels) {
  const VLMThreadRef thread = show_thread(2);
  const auto messages = messages_of(thread);
  stack->perform_sync([&](nova::data::Transaction& t) {
    messages[0].in(t).set_unread(1);
    // The thread is now in both the Inbox and the label, and the label's name is looked for in
    // what the page gets.
    thread.in(t).add_to_folders(label.in(t));
    return 0;
  });
  viewer->update_thread_in_page(thread);
  const auto marks = page.calls_of("vlm_updated_thread");
  ASSERT_EQ(marks.size(), 1u);
  // One entry for each message, the unchanged one included.
  EXPECT_EQ(marks[0].size(), 2u);
  // The whole entry is compared, so a further field in it would fail the test too.
  EXPECT_EQ(marks[0][page_id(messages[0])], (nlohmann::json{{"starred", 0}, {"unread", 1}}));
  const auto labels = page.calls_of("vlm_updated_label_thread");
  ASSERT_EQ(labels.size(), 1u);
  // The labels arrive as one text, not as a list, so the name is searched for inside it.
  EXPECT_NE(labels[0]["labels"].get<std::string>().find("Work"), std::string::npos);
}

// ---- Stepping through the messages ----

TEST_F(ViewerPageTalk, SteppingWrapsOverTheMessagesThePageShows) {
  struct Case {
    int count;
    bool expanded;
    int from;  // index of the selected message
    int step;
    int to;  // -1: nothing sent
  };
  // A collapsed page of five shows the indexes 0, 3 and 4. A step of +1 from 0 therefore goes to
  // 3, and from 4 it wraps to 0, while index 2 is not among them and leads nowhere. Of four
  // messages 0, 2 and 3 are shown, so +1 from 0 goes to 2.
  const Case cases[] = {
      {5, false, 4, +1, 0},  // the last to the first
      {5, false, 0, -1, 4},  // the first back to the last
      {5, false, 0, +1, 3},  // the collapsed page shows the first and the last two
      {5, false, 2, +1, -1},  // a hidden message is not in the list
      {5, true, 0, +1, 1},   // expanded: every message
      {4, false, 0, +1, 2},  // four collapsed: over the three shown
      {3, false, 2, +1, 0},  // three wrap
      {3, false, 1, -1, 0},
      {1, false, 0, +1, -1},  // one: nothing
  };
  for (const Case& c : cases) {
    const VLMThreadRef thread = show_thread(c.count);
    const auto messages = messages_of(thread);
    viewer->is_expanded = c.expanded;
    // Set directly, so a case can also start from a message that the collapsed page hides.
    viewer->selected_message_ref = messages[static_cast<std::size_t>(c.from)];
    page.scripts.clear();
    viewer->js_select_message(c.step);
    if (c.to < 0) {
      EXPECT_TRUE(page.scripts.empty()) << c.count << " from " << c.from;
      continue;
    }
    ASSERT_EQ(page.scripts.size(), 1u) << c.count << " from " << c.from;
    EXPECT_EQ(page.scripts[0], "vlm_select_message('" + page_id(messages[static_cast<std::size_t>(c.to)]) + "')")
        << c.count << " from " << c.from;
    // Stepping only asks the page to select. The viewer's own selection changes when the page
    // sends vlm_select_message back, which the recorder never does.
    EXPECT_EQ(viewer->selected_message_ref.id(), messages[static_cast<std::size_t>(c.from)].id())
        << "the page's answer moves the selection";
  }
}

TEST_F(ViewerPageTalk, TheHeaderOfTheNewestMessageCannotCollapse) {
  const VLMThreadRef thread = show_thread(3);
  const auto messages = messages_of(thread);
  // The last index is the newest message; its call carries false, while the older one below gets
  // true.
  viewer->selected_message_ref = messages[2];
  viewer->js_toggle_header();
  viewer->selected_message_ref = messages[0];
  viewer->js_toggle_header();
  viewer->js_show_quote();
  ASSERT_EQ(page.scripts.size(), 3u);
  EXPECT_EQ(page.scripts[0], "vlm_toggle_header('" + page_id(messages[2]) + "',false)");
  EXPECT_EQ(page.scripts[1], "vlm_toggle_header('" + page_id(messages[0]) + "',true)");
  EXPECT_EQ(page.scripts[2], "vlm_show_quote('" + page_id(messages[0]) + "')");
  viewer->selected_message_ref = {};
  viewer->js_toggle_header();
  viewer->js_show_quote();
  // With no message selected neither call sends a script, so the count does not move.
  EXPECT_EQ(page.scripts.size(), 3u);
}

// ---- Expanding a collapsed thread ----

TEST_F(ViewerPageTalk, ExpandingInjectsTheHiddenMessagesTenAtATimeAfterEachAnswer) {
  // Four messages: the second alone, in one call; the expander hidden when asked.
  VLMThreadRef thread = show_thread(4);
  // Expanding needs a render to be there; without one the call returns with nothing changed.
  give_render(thread);
  viewer->js_expand_thread(true);
  EXPECT_TRUE(viewer->is_expanded);
  // The messages are rendered on the render queue before the call is made, so the main loop has to
  // run until it arrives.
  ASSERT_TRUE(nova::run_main_until([&] { return page.calls_of("vlm_inject_expand_thread").size() == 1; }));
  EXPECT_EQ(page.scripts.front(), "vlm_hide_thread_expander()");
  const auto first = page.calls_of("vlm_inject_expand_thread")[0];
  EXPECT_EQ(first["wait"], 300);
  // Of four messages the collapsed page shows 0, 2 and 3, so index 1 is the hidden one that must
  // be in the injected text.
  const auto messages = messages_of(thread);
  const std::string html = first["html"];
  const std::string zguid = read([&](nova::data::Transaction& t) { return messages[1].in(t).zguid(); });
  // The block may name its message by the stored id or by the page form of it; either is accepted.
  EXPECT_TRUE(html.find("data-vlm-message=\"" + zguid) != std::string::npos ||
              html.find("data-vlm-message=\"" + page_id(messages[1])) != std::string::npos)
      << html.substr(0, 600);
  // The operation still waits its 300 ms on the manual clock, which moves only when told to;
  // without this step the wait for the queue could not end.
  clock->advance(milliseconds(300));
  viewer->render_queue.wait_until_all_operations_are_finished();

  // Twenty-five: 10, 10 and 2, each 300 ms after the page answered the one before.
  page.scripts.clear();
  thread = show_thread(25);
  give_render(thread);
  viewer->js_expand_thread(false);
  ASSERT_TRUE(nova::run_main_until([&] { return page.calls_of("vlm_inject_expand_thread").size() == 1; }));
  EXPECT_EQ(std::count(page.scripts.begin(), page.scripts.end(), "vlm_hide_thread_expander()"), 0);
  // Of 25 messages 3 are already on the page, which leaves 22 to inject: two full batches of ten
  // and the remaining two.
  const std::size_t expected[] = {10, 10, 2};
  for (std::size_t call = 0; call < 3; ++call) {
    const auto injected = page.calls_of("vlm_inject_expand_thread");
    ASSERT_EQ(injected.size(), call + 1);
    const std::string html = injected[call]["html"];
    std::size_t blocks = 0;
    // Each message block opens with one article tag, so counting the tags counts the messages in
    // the batch.
    for (std::size_t at = html.find("<article"); at != std::string::npos; at = html.find("<article", at + 1)) ++blocks;
    EXPECT_EQ(blocks, expected[call]) << call;
    if (call == 2) break;
    // The wait is tried at its edge: after 299 ms nothing may have come, and the one further
    // millisecond brings the next batch.
    clock->advance(milliseconds(299));
    // Lets a call that came too early reach the recorder, so that the check below can see it.
    nova::drain_main_queue();
    EXPECT_EQ(page.calls_of("vlm_inject_expand_thread").size(), call + 1) << "not before 300 ms";
    clock->advance(milliseconds(1));
    ASSERT_TRUE(nova::run_main_until([&] { return page.calls_of("vlm_inject_expand_thread").size() == call + 2; }));
  }
  clock->advance(milliseconds(300));
  viewer->render_queue.wait_until_all_operations_are_finished();
}

TEST_F(ViewerPageTalk, ExpandingAShortThreadChangesNothingAndAPageErrorEndsTheChain) {
  VLMThreadRef thread = show_thread(3);
  give_render(thread);
  // All three messages are on the page already, so nothing is hidden. Even the expander stays,
  // although hiding it was asked for.
  viewer->js_expand_thread(true);
  EXPECT_FALSE(viewer->is_expanded);
  EXPECT_TRUE(page.scripts.empty());

  // Without a page file nothing is done either.
  thread = show_thread(5);
  // An earlier part of the test set a render and show_thread leaves it in place, so it is taken
  // away by hand.
  viewer->last_render.reset();
  viewer->js_expand_thread(false);
  EXPECT_FALSE(viewer->is_expanded);

  // The page fails the first injection: the later ones never come.
  thread = show_thread(25);
  give_render(thread);
  page.fail = true;
  viewer->js_expand_thread(false);
  ASSERT_TRUE(nova::run_main_until([&] { return page.calls_of("vlm_inject_expand_thread").size() == 1; }));
  // By now the second batch would be due; that it does not come is owed to the error, not to a
  // clock standing still.
  clock->advance(milliseconds(300));
  viewer->render_queue.wait_until_all_operations_are_finished();
  nova::drain_main_queue();
  EXPECT_EQ(page.calls_of("vlm_inject_expand_thread").size(), 1u);

  // A new render cancels what is still waiting.
  page.fail = false;
  page.scripts.clear();
  // The page answers again, so this chain gets past its first batch and is waiting for the second
  // when it is cancelled.
  viewer->js_expand_thread(false);
  ASSERT_TRUE(nova::run_main_until([&] { return page.calls_of("vlm_inject_expand_thread").size() == 1; }));
  viewer->render_queue.cancel_all_operations();
  // Enough for both remaining waits of 300 ms; the count below still stays at the first batch.
  clock->advance(milliseconds(600));
  viewer->render_queue.wait_until_all_operations_are_finished();
  nova::drain_main_queue();
  EXPECT_EQ(page.calls_of("vlm_inject_expand_thread").size(), 1u);
}

TEST(JsExecuteOperation, WithoutAPageItFailsAndACallThatCannotBeSentEndsEmpty) {
  nova::test::LogCapture log;
  nova::OperationQueue queue("js-execute-test", 1);
  // No web_view is set, so there is nobody to send the call to, and the operation ends with an
  // error instead of waiting for an answer.
  auto missing = std::make_shared<VLMJsExecuteOperation>();
  missing->method = "vlm_inject_expand_thread";
  missing->parameter = nlohmann::json::object();
  queue.add_operation(missing);
  queue.wait_until_all_operations_are_finished();
  ASSERT_TRUE(missing->error());
  EXPECT_EQ(*missing->error(), VLMError(data_error::generic_error));

  auto unsendable = std::make_shared<VLMJsExecuteOperation>();
  unsendable->method = "vlm_inject_expand_thread";
  unsendable->parameter = nlohmann::json{{"html", std::string("\xff\xfe")}};  // not UTF-8
  bool called = false;
  // The answer is never given here, so the wait below returns only if the operation ends on its
  // own.
  unsendable->web_view = [&](const std::string& method, const nlohmann::json& parameter, VLMJsExecuteOperation::Answer) {
    called = true;
    nova::web::page_call_script(method, &parameter);
  };
  queue.add_operation(unsendable);
  queue.wait_until_all_operations_are_finished();
  EXPECT_TRUE(called);
  EXPECT_TRUE(unsendable->is_finished());
  // Unlike the missing page, a call that cannot be written is no error: the operation ends without
  // error and without result, and leaves a line in the log.
  EXPECT_FALSE(unsendable->error());
  EXPECT_FALSE(unsendable->result().has_value());
  EXPECT_NE(log.text().find("VLMJsExecuteOperation "), std::string::npos);
}

// ---- Avatars ----

TEST_F(ViewerPageTalk, ADownloadedAvatarReachesEveryMessageOfItsSender) {
  const VLMThreadRef thread = show_thread(3);  // every message is from s@example.org
  const auto messages = messages_of(thread);
  // The notice names only the mail; the viewer itself finds which messages of the shown thread
  // come from it.
  nova::Notification notice{"icon_downloaded_noty", nullptr, {{"mail", std::string("s@example.org")}}};
  viewer->detail_icon_changed(notice);
  ASSERT_TRUE(nova::run_main_until([&] { return page.calls_of("vlm_set_icon").size() == 3; }));
  const auto calls = page.calls_of("vlm_set_icon");
  for (std::size_t i = 0; i < 3; ++i) {
    // The path is relative to the page, which lies one level down in the thread's folder: out of
    // that folder, then into Icons.
    EXPECT_EQ(calls[i]["icon_path"], "../Icons/avatar-s.png");
    EXPECT_EQ(calls[i]["message_zguid"], page_id(messages[i]));
  }
  for (const auto& ask : icon_asks) EXPECT_FALSE(ask.fetch) << "a notice never starts a download";
  // The picture was copied out of the scratch folder to where the page can reach it.
  EXPECT_TRUE(std::filesystem::exists(render() / "Icons" / "avatar-s.png"));

  // Another letter case is another mail.
  page.scripts.clear();
  viewer->detail_icon_changed({"icon_downloaded_noty", nullptr, {{"mail", std::string("S@example.org")}}});
  nova::drain_main_queue();
  EXPECT_TRUE(page.scripts.empty());

  // A copy already there is kept, and the page still gets it.
  std::ofstream(render() / "Icons" / "avatar-s.png", std::ios::trunc) << "kept";
  viewer->handle_page_command({{"vlm_load_icon", page_id(messages[0])}});
  ASSERT_TRUE(nova::run_main_until([&] { return page.calls_of("vlm_set_icon").size() == 1; }));
  EXPECT_TRUE(icon_asks.back().fetch) << "the page's ask fetches on a miss";
  std::ifstream kept(render() / "Icons" / "avatar-s.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
}

TEST_F(ViewerPageTalk, AMessageWithoutSenderAsksForNoAvatar) {
  const VLMThreadRef thread = show_thread(1);
  const auto messages = messages_of(thread);
  stack->perform_sync([&](nova::data::Transaction& t) {
    // An empty address takes the sender away, so there is no mail to look up a picture for.
    messages[0].in(t).set_from(VLMAddress());
    return 0;
  });
  viewer->handle_page_command({{"vlm_load_icon", page_id(messages[0])}});
  nova::drain_main_queue();
  // The icon service is not asked at all, which is more than the page merely getting nothing.
  EXPECT_TRUE(icon_asks.empty());
  EXPECT_TRUE(page.scripts.empty());
}

// ---- Attachments ----

class ViewerAttachments : public ViewerPageTalk {
 protected:
  // Attachments of the shown thread's first message, downloaded with a file when `content`.
  std::vector<VLMShadowRef<VLMAttachment>> attach(const VLMThreadRef& thread,
                                                  const std::vector<std::tuple<std::optional<std::string>, bool, bool>>& specs) {
    // The refs come back in the order of the specs, so a test can find an attachment by its place
    // in the list.
    std::vector<VLMShadowRef<VLMAttachment>> made;
    stack->perform_sync([&](nova::data::Transaction& t) {
      VLMMessage message = VLMThreadUtility::get_messages(thread.in(t)).front();
      for (const auto& [name, downloaded, image] : specs) {
        // Only a downloaded one gets content, and so a file; the others exist in the store alone.
        VLMAttachment a = add_attachment(t, message, name.value_or("x"), 0,
                                         downloaded ? std::optional<std::string>("bytes") : std::nullopt);
        // The helper needs a name to add the attachment, so an unnamed one is added as "x" and
        // loses its name afterwards.
        if (!name) a.set_name(std::nullopt);
        a.set_is_image(image ? 1 : 0);
        made.emplace_back(a);
      }
      return 0;
    });
    return made;
  }
  VLMAttachmentManager::AttachmentList shadows(const std::vector<VLMShadowRef<VLMAttachment>>& list) {
    return read([&](nova::data::Transaction& t) {
      VLMAttachmentManager::AttachmentList made;
      // A shadow is made from the stored attachment, so this has to happen inside a read.
      for (const auto& a : list) made.push_back(VLMAttachmentShadow::make(a.in(t)));
      return made;
    });
  }
  std::vector<std::string> files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order; sorting makes the names comparable with a written
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ViewerAttachments, TheDownloadedImagesGoIntoThePageOfTheirThreadOnly) {
  const VLMThreadRef thread = show_thread(1);
  give_render(thread);
  // Three are downloaded but the document is no image, so two calls are expected, in the order of
  // the list.
  const auto made = attach(thread, {{"one.png", true, true}, {"doc.pdf", true, false}, {"two.png", true, true}});
  download = shadows(made);
  // The answer comes before the page has loaded: the images wait for it.
  viewer->fetch_page_attachments(thread, true, false);
  // Both calls are held in the viewer, since the page has not yet said that it is ready.
  ASSERT_TRUE(nova::run_main_until([&] { return viewer->waiting_attachment_calls.size() == 2; }));
  EXPECT_TRUE(page.calls_of("vlm_set_attachment").empty());
  viewer->handle_page_command({{"mac_doc_ready", "1"}});
  ASSERT_TRUE(nova::run_main_until([&] { return page.calls_of("vlm_set_attachment").size() == 2; }));
  // Gives a third call, for the document or a repeat, the chance to show before the count.
  nova::drain_main_queue();
  const auto calls = page.calls_of("vlm_set_attachment");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["name"], "one.png");
  EXPECT_EQ(calls[1]["name"], "two.png");
  // The page gets the id in its own form, and the same form names the folder that holds the copy.
  EXPECT_EQ(calls[0]["attach_guid"], VLMHtmlRenderUtility::page_id(download[0]->zguid));
  // Where the copy lies beside the page.
  EXPECT_EQ(calls[0]["path"], VLMHtmlRenderUtility::page_id(download[0]->zguid) + "/one.png");
  // The path counts from the folder of the page file, so joining the two has to lead to an
  // existing copy.
  EXPECT_TRUE(std::filesystem::exists(viewer->last_render->url->parent_path() / calls[0]["path"].get<std::string>()));

  // Once the page is ready, an answer goes in at once.
  page.scripts.clear();
  viewer->set_page_attachments(download, std::nullopt, viewer->last_render->url->parent_path());
  // Checked without running the main loop: after the ready the calls are made before the method
  // returns.
  EXPECT_EQ(page.calls_of("vlm_set_attachment").size(), 2u);
  EXPECT_EQ(calls[0]["message_guid"].get<std::string>().find('-'), std::string::npos);

  // The page shows another thread by the time the answer comes: no call.
  page.scripts.clear();
  // Only the shown thread changes; the last render stays, so the thread alone can be the reason
  // why nothing is sent.
  show_thread(1);
  viewer->set_page_attachments(download, std::nullopt, viewer->last_render->url->parent_path());
  EXPECT_TRUE(page.scripts.empty());
}

TEST_F(ViewerAttachments, SavingCopiesTheDownloadedNamedOnesIntoDownloadsAndRevealsTheLast) {
  const VLMThreadRef thread = show_thread(1);
  attach(thread, {{"report.txt", true, false}, {"later.txt", false, false}, {std::nullopt, true, false},
                  {"../../x.txt", true, false}});
  // The second round meets the files of the first. Nothing is overwritten: the new copy takes "_1"
  // before its extension, as in report_1.txt.
  for (int round = 0; round < 2; ++round) {
    viewer->fetch_detail_thread_attachments_op(thread);
    // One reveal for each round, not one for each file saved.
    ASSERT_TRUE(nova::run_main_until([&] { return revealed.size() == static_cast<std::size_t>(round + 1); }));
  }
  // The slashes in a name become "_", so "../../x.txt" is saved as ".._.._x.txt" inside the folder
  // and does not climb out of it.
  EXPECT_EQ(files_in(downloads()), (std::vector<std::string>{".._.._x.txt", ".._.._x_1.txt", "report.txt", "report_1.txt"}))
      << "nothing left the folder, nothing undownloaded or unnamed";
  EXPECT_EQ(revealed.back().parent_path(), downloads());
  // The last attachment in the list, under the name it was really saved with in the second round.
  EXPECT_EQ(revealed.back().filename(), ".._.._x_1.txt");
}

TEST_F(ViewerAttachments, ASelectionChangeDuringASaveStillSaves) {
  const VLMThreadRef thread = show_thread(1);
  const auto made = attach(thread, {{"keep.txt", true, false}});
  // Holds the save back in its queue, so that the cancelling below surely comes before it has run.
  viewer->attachment_export_queue.set_suspended(true);
  viewer->fetch_detail_message_attachments_op(
      read([&](nova::data::Transaction& t) { return VLMShadowRef<VLMMessage>(made[0].in(t).message()); }), std::nullopt);
  // What a new render does to the viewer's queues.
  viewer->render_queue.cancel_all_operations();
  viewer->attachment_detail_queue.cancel_all_operations();
  // Saves have a queue of their own that a new render does not cancel, so the held one now runs to
  // its end.
  viewer->attachment_export_queue.set_suspended(false);
  ASSERT_TRUE(nova::run_main_until([&] { return revealed.size() == 1; }));
  EXPECT_EQ(files_in(downloads()), std::vector<std::string>{"keep.txt"});
}

TEST_F(ViewerAttachments, GoingToTheBackgroundCancelsAWaitingDownload) {
  const VLMThreadRef thread = show_thread(1);
  const auto made = attach(thread, {{"later.txt", false, false}});
  VLMAttachmentManager downloads_manager;
  VLMViewerAttachmentManager viewer_side(downloads_manager);
  EXPECT_EQ(downloads_manager.attachment_queue.max_concurrent_operation_count(), 1) << "one download after the other";
  nova::NotificationCenter center;
  viewer_side.start_observing(center);
  // Keeps the download waiting, so that the notice meets it queued and not yet started.
  downloads_manager.attachment_queue.set_suspended(true);
  // The completion may run on a thread of the queue, hence the atomics.
  std::atomic<int> completions{0};
  std::atomic<bool> clean{false};
  read([&](nova::data::Transaction& t) {
    VLMMessage message = made[0].in(t).message();
    auto op = downloads_manager.fetch_message_attachments_op(
        message, attachment_type_filter::all, false,
        [&](const std::optional<VLMAttachmentManager::AttachmentList>& list, const std::optional<VLMError>& error) {
          // Set before the count goes up, so a reader who sees the completion counted also sees
          // how it ended.
          clean = !list && !error;
          ++completions;
        });
    // An ASSERT cannot be used in a lambda that returns a value, so a missing operation is
    // reported here and then stepped over.
    EXPECT_TRUE(op);
    if (op) downloads_manager.attachment_queue.add_operation(op);
    return 0;
  });
  center.post(nova::application_will_resign_active_notification);
  // A cancelled operation still has to be taken off the queue; while it is suspended the wait
  // below would not end.
  downloads_manager.attachment_queue.set_suspended(false);
  downloads_manager.attachment_queue.wait_until_all_operations_are_finished();
  // Being cancelled does not swallow the completion: it comes exactly once, so a caller who waits
  // for it is let go.
  EXPECT_EQ(completions.load(), 1);
  EXPECT_TRUE(clean.load()) << "no attachments, no error";
}

}  // namespace
