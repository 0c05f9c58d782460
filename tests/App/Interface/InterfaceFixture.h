// A dispatcher of its own over the two-account store, with recording stand-ins for the list (and
// its table), the viewer (and its web view), the search box, the refresh cycle, the menus, the
// printer and the desktop. Every stand-in writes what it was asked into one list of calls.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "App/Interface/VLMInterface.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Operations/VLMOperation.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/TwoAccountsFixture.h"
#include "Toolkit/Table/OVLTableView.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

#include <giomm/init.h>
#include <giomm/menu.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using InterfaceCalls = std::vector<std::string>;

// A table whose selection calls are recorded instead of carried out.
class InterfaceRecordingTable : public OVLTableView {
 public:
  InterfaceCalls* calls = nullptr;
  std::vector<std::int64_t> visible;
  // Records the call and leaves lastx_selected_row alone, so the selection doesn't move by itself:
  // a test sets the row to start from before each step.
  void select_with_event(std::int64_t row, const OVLEvent*, int mode) override {
    calls->push_back("select " + std::to_string(row) + " mode " + std::to_string(mode));
  }
  // Answers with the rows the test has put into visible, whatever it is asked; that decides
  // whether a move has to scroll.
  std::vector<std::int64_t> visible_row_indexes(int) const override { return visible; }
  void scroll_to_row(std::int64_t row, bool at_top, bool animated) override {
    calls->push_back("scroll " + std::to_string(row) + (at_top ? " top" : " bottom") + (animated ? " animated" : ""));
  }
};

class InterfaceRecordingList : public VLMMessageViewControllerProtocol {
 public:
  InterfaceCalls* calls = nullptr;
  std::shared_ptr<InterfaceRecordingTable> table = OVLView::make<InterfaceRecordingTable>();
  OVLTableView* table_view() override { return table.get(); }
  void select_next_message() override { calls->push_back("next"); }
  Gtk::Widget* view() override { return nullptr; }
};

class InterfaceRecordingWebView : public VLMDetailWebViewProtocol {
 public:
  InterfaceCalls* calls = nullptr;
  // What the page answers: the JSON value, or the error.
  std::optional<std::string> answer = "true";
  // Passed on together with answer, which has a default, so a test of a failure also clears
  // answer.
  std::optional<std::string> failure;
  void wk_show_render() override { calls->push_back("render"); }
  void wk_show_message_content(const std::optional<std::string>& zguid) override {
    calls->push_back("content " + zguid.value_or("none"));
  }
  // Calls the completion before it returns, where a real page would answer later. What the
  // completion does is recorded right after the script's own line, and a test needs no waiting.
  void evaluate_javascript(const std::string& script, ScriptCompletion completion) override {
    calls->push_back("js " + script);
    completion(answer, failure);
  }
};

class InterfaceRecordingViewer : public VLMBodyViewControllerProtocol {
 public:
  InterfaceCalls* calls = nullptr;
  InterfaceRecordingWebView web;
  // When false, the viewer answers null for its web view, as if no page were open.
  bool has_web_view = true;
  VLMShadowRef<VLMThread> thread;
  VLMShadowRef<VLMMessage> message;
  void js_expand_thread(bool hide) override { calls->push_back(std::string("expand ") + (hide ? "hiding" : "keeping")); }
  void js_show_quote() override { calls->push_back("quote"); }
  void js_toggle_header() override { calls->push_back("header"); }
  void js_select_message(int step) override { calls->push_back("page message " + std::to_string(step)); }
  void fetch_detail_thread_attachments_op(const VLMShadowRef<VLMThread>& shown) override {
    calls->push_back(shown.id() == thread.id() ? "attachments of the shown thread" : "attachments of another thread");
  }
  void reveal_render_in_finder() override { calls->push_back("reveal render"); }
  VLMShadowRef<VLMThread> last_thread() override { return thread; }
  VLMShadowRef<VLMMessage> selected_messagex() override { return message; }
  VLMDetailWebViewProtocol* my_web_view_current() override { return has_web_view ? &web : nullptr; }
};

class InterfaceRecordingSearch : public VLMSearchInterfaceControllerProtocol {
 public:
  InterfaceCalls* calls = nullptr;
  void activate_search(const std::optional<std::string>& text) override {
    // No text and an empty text differ: nullopt only records the focus, an empty one records a
    // search with empty quotes.
    calls->push_back(text ? "search \"" + *text + "\"" : "search focused");
  }
};

class InterfaceRecordingCycle : public VLMFolderRefreshProtocol {
 public:
  InterfaceCalls* calls = nullptr;
  bool active = true;
  VLMFolderRef folder_expected;
  bool cycle_active() const override { return active; }
  void refresh_folder(const VLMFolderRef& folder) override {
    calls->push_back(!folder ? "refresh no folder" : folder.id() == folder_expected.id() ? "refresh selected folder" : "refresh other folder");
  }
};

class InterfaceRecordingMenus : public VLMInterfaceMenuSource {
 public:
  InterfaceCalls* calls = nullptr;
  Menu go_to_menu(const std::vector<VLMThread>& threads) override { return made("go_to", threads, nullptr); }
  Menu thread_label_menu(const std::vector<VLMThread>& threads, const std::shared_ptr<const VLMActionUIInfo>& look) override {
    return made("label", threads, look);
  }
  Menu thread_move_menu(const std::vector<VLMThread>& threads, const std::shared_ptr<const VLMActionUIInfo>& look) override {
    return made("move", threads, look);
  }

 private:
  // Notes the kind, the number of threads and, when a look is given, its action type, as in "menu
  // move of 0 threads for action_move_to". The menu returned is empty, since the tests look at the
  // call and not at the entries.
  Menu made(const std::string& kind, const std::vector<VLMThread>& threads, const std::shared_ptr<const VLMActionUIInfo>& look) {
    calls->push_back("menu " + kind + " of " + std::to_string(threads.size()) + " threads" +
                     (look ? " for " + std::string(vlm_action_type_text(look->action_type)) : ""));
    return Gio::Menu::create();
  }
};

// An operation that finishes at once with an error or none.
class InterfaceEndingOperation : public VLMOperation<bool> {
 public:
  std::optional<VLMError> error_to_end_with;
  // Finishes within execute() and passes true as the result even with an error, so a caller has to
  // look at the error.
  void execute() override { finish(true, error_to_end_with); }
};

class InterfaceRecordingPrinter : public VLMInterfacePrinter {
 public:
  InterfaceCalls* calls = nullptr;
  std::optional<VLMError> failure;
  VLMOperationPtr make_print_operation(const VLMShadowRef<VLMThread>& thread, const VLMShadowRef<VLMMessage>& message,
                                       const VLMShadowRef<VLMFolder>& folder) override {
    // The words would run together as "print threadmessage" if both thread and message were given,
    // so a request that passes both on can't match an expected call.
    calls->push_back(std::string("print ") + (thread ? "thread" : "") + (message ? "message" : "") +
                     (folder ? " in the selected folder" : ""));
    auto operation = std::make_shared<InterfaceEndingOperation>();
    // Copied when the operation is made: a test has to set failure before it runs the request.
    operation->error_to_end_with = failure;
    return operation;
  }
};

class InterfaceRecordingEffects : public VLMInterfaceEffects {
 public:
  InterfaceCalls* calls = nullptr;
  // The current event of the list's window.
  std::optional<VLMInterfacePoint> event = VLMInterfacePoint{10, 20};
  void copy_text(const std::string& text) override { calls->push_back("copy \"" + text + "\""); }
  void reveal_file(const std::filesystem::path& file) override { calls->push_back("reveal " + file.filename().string()); }
  void present_error(const VLMError& error) override { calls->push_back("alert " + error.text()); }
  std::optional<VLMInterfacePoint> current_event(Gtk::Widget*) override { return event; }
  void show_menu(const std::shared_ptr<Gio::MenuModel>&, Gtk::Widget*, VLMInterfacePoint at) override {
    calls->push_back("menu shown at " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)));
  }
  void fetch_icon(const std::string& mail, const std::string& name) override {
    calls->push_back("icon " + mail + " " + name);
  }
  void open_contacts_window(const std::string& mail) override { calls->push_back("contacts window " + mail); }
};

class VLMInterfaceFixture : public VLMTwoAccountsFixture {
 protected:
  void SetUp() override {
    VLMTwoAccountsFixture::SetUp();
    Gio::init();
    // The configuration is shared by the whole process. Its file path is kept for TearDown() and
    // then turned to the scratch folder, so message folders made by a test stay out of the
    // configured place.
    saved_file_path = VLMConfig::shared().app_file_path;
    VLMConfig::shared().app_file_path = (files.path() / "Files").string();
    accounts = std::make_shared<VLMAccountManager>(defaults);
    ui = std::make_shared<VLMInterface>(accounts);
    // All nine recorders write into the one list, which also shows the order of calls across them.
    // They use the pointer unchecked, so a new recorder must be added here before a test runs it.
    for (InterfaceCalls** sink : {&list->calls, &list->table->calls, &viewer->calls, &viewer->web.calls, &search->calls,
                                  &cycle->calls, &menus->calls, &printer->calls, &effects->calls})
      *sink = &calls;
    ui->message_delegate = list;
    ui->body_delegate = viewer;
    ui->search_interface_delegate = search;
    ui->refresher = cycle;
    ui->menu_source = menus;
    ui->printer = printer;
    ui->effects = effects;
    // The dispatcher gets the address of the fixture's own defaults, so a setting changed between
    // two runs is there for the second one.
    ui->contacts_defaults = &defaults;

    // The references filled here carry the objects out of the transaction, and in(t) finds them
    // again in a later one. The subject and the sender go on the same message that the viewer
    // reports as selected.
    stack->perform_sync([&](Transaction& t) {
      VLMThread thread = add_thread(t, alice, {folder_type::inbox}, false, 2);
      thread_ref = VLMShadowRef<VLMThread>(thread);
      VLMMessage message = VLMThreadUtility::get_messages(thread).front();
      message.set_subject(std::string("Lunch"));
      VLMAddress address = VLMAddress::create(t);
      address.set_mail(std::string("carol@example.com"));
      address.set_fullName(std::string("Carol Jones"));
      message.set_from(address);
      message_ref = VLMShadowRef<VLMMessage>(message);
      address_ref = VLMShadowRef<VLMAddress>(address);
      inbox_ref = VLMShadowRef<VLMFolder>(alice.folder(t, folder_type::inbox));
      trash_ref = VLMShadowRef<VLMFolder>(alice.folder(t, folder_type::trash));
    });
    // These copy the references, so they must come after the transaction that fills them.
    cycle->folder_expected = inbox_ref;
    viewer->thread = thread_ref;
    viewer->message = message_ref;
  }

  void TearDown() override {
    // The dispatcher goes first because it was built over the account manager, and both go before
    // the base class's own clean-up.
    ui.reset();
    accounts.reset();
    VLMConfig::shared().app_file_path = saved_file_path;
    VLMTwoAccountsFixture::TearDown();
  }

  // Only the type and the inbox are filled in; a test adds the threads, messages or addresses its
  // case needs.
  std::shared_ptr<VLMRunActionInfo> request(vlm_action_type type) {
    auto info = std::make_shared<VLMRunActionInfo>(inbox_ref);
    info->action_type = type;
    return info;
  }

  // Selects the folder and the threads in the dispatcher's account manager.
  void select(const VLMFolderRef& folder, const VLMThreadRefs& threads) {
    // An empty reference and an empty list stand for no selection, which is how the tests clear an
    // earlier one.
    accounts->select_folder(folder, false);
    accounts->select_threads(threads, false);
  }

  // The folder of a message's attachments.
  std::filesystem::path message_folder(const VLMShadowRef<VLMMessage>& ref) {
    // Gives the path without making the folder; the message folder's test relies on it not being
    // there yet.
    return stack->perform_read([&](Transaction& t) { return VLMPathUtility::get_message_path(ref.in(t), false); });
  }

  std::string message_zguid() {
    return stack->perform_read([&](Transaction& t) { return message_ref.in(t).zguid(); });
  }

  // Runs the interface queue's operations and then what they left for the main queue.
  void finish_operations() {
    // The order matters: a suspended queue would not get its operations done, and the main queue
    // can only be emptied once the operations have put their follow-up work on it.
    ui->interface_queue.set_suspended(false);
    ui->interface_queue.wait_until_all_operations_are_finished();
    nova::drain_main_queue();
  }

  nova::test::ScratchFolder files;
  // Members are built in this order, so the defaults file can lie in the scratch folder above, and
  // the defaults outlive the dispatcher that points to them.
  nova::UserDefaults defaults{files.path() / "defaults.ini"};
  std::optional<std::string> saved_file_path;
  std::shared_ptr<VLMAccountManager> accounts;
  std::shared_ptr<VLMInterface> ui;
  // Grows until a test clears it, so a test that compares one step alone clears it first.
  InterfaceCalls calls;
  std::shared_ptr<InterfaceRecordingList> list = std::make_shared<InterfaceRecordingList>();
  std::shared_ptr<InterfaceRecordingViewer> viewer = std::make_shared<InterfaceRecordingViewer>();
  std::shared_ptr<InterfaceRecordingSearch> search = std::make_shared<InterfaceRecordingSearch>();
  std::shared_ptr<InterfaceRecordingCycle> cycle = std::make_shared<InterfaceRecordingCycle>();
  std::shared_ptr<InterfaceRecordingMenus> menus = std::make_shared<InterfaceRecordingMenus>();
  std::shared_ptr<InterfaceRecordingPrinter> printer = std::make_shared<InterfaceRecordingPrinter>();
  std::shared_ptr<InterfaceRecordingEffects> effects = std::make_shared<InterfaceRecordingEffects>();
  VLMShadowRef<VLMThread> thread_ref;
  VLMShadowRef<VLMMessage> message_ref;
  VLMShadowRef<VLMAddress> address_ref;
  VLMFolderRef inbox_ref;
  VLMFolderRef trash_ref;
};
