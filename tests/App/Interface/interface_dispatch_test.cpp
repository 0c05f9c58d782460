// The interface dispatcher's table: every interface kind reaches the part it drives, a kind
// outside the table is only logged.
#include "InterfaceFixture.h"

#include "Actions/Operations/VLMShowSelectMessageOperation.h"
#include "Contacts/Import/VLMContactAppleAddOperation.h"

namespace {

// One row of the dispatch table. The calls are compared as a whole list, order included. An empty
// queued text demands an empty queue, while an empty logged text leaves the log unchecked for that
// row.
struct DispatchCase {
  vlm_action_type kind;
  InterfaceCalls calls;
  // The operation it leaves on the interface queue, if any.
  std::string queued;
  // A line it logs, if any.
  std::string logged;
};

// Turns the queued operation into a short text by trying each known class in turn. A null pointer
// or some other class falls through to "other", which no row expects, so a wrong operation fails
// with a readable difference.
std::string queued_kind(const std::shared_ptr<nova::Operation>& operation) {
  if (std::dynamic_pointer_cast<VLMShowSelectMessageOperation>(operation)) return "show_select";
  if (std::dynamic_pointer_cast<VLMContactAppleAddOperation>(operation)) return "contact_add";
  if (std::dynamic_pointer_cast<InterfaceEndingOperation>(operation)) return "print";
  return "other";
}

TEST_F(VLMInterfaceFixture, EveryInterfaceKindReachesItsPart) {
  using T = vlm_action_type;
  const std::vector<DispatchCase> cases = {
      {T::refresh_inbox_action, {"refresh selected folder"}, "", ""},
      {T::prev_message, {"select 4 mode 2", "scroll 4 bottom animated"}, "", ""},
      {T::next_message, {"next"}, "", ""},
      {T::show_select_message, {}, "show_select", ""},
      {T::expand_thread, {"expand hiding"}, "", ""},
      {T::toggle_quote, {"quote"}, "", ""},
      {T::toggle_single_thread_message, {"header"}, "", ""},
      {T::prev_thread_message, {"page message -1"}, "", ""},
      {T::next_thread_message, {"page message 1"}, "", ""},
      {T::save_all_attachments, {"attachments of the shown thread"}, "", ""},
      {T::fetch_icon, {"icon carol@example.com Carol Jones"}, "", ""},
      {T::show_thread_render, {"render"}, "", ""},
      {T::show_render_folder, {"reveal render"}, "", ""},
      {T::show_message_render_content, {"content " + message_zguid()}, "", ""},
      {T::show_message_folder, {"reveal part-1.txt"}, "", ""},
      {T::go_to_folder, {}, "", ""},
      {T::show_go_to_folder, {"menu go_to of 1 threads", "menu shown at 10,20"}, "", ""},
      {T::show_label_folder_menu, {"menu label of 1 threads for action_modify_label", "menu shown at 10,20"}, "", ""},
      {T::show_move_folder_menu, {"menu move of 1 threads for action_move_to", "menu shown at 10,20"}, "", ""},
      {T::activate_search, {"search focused"}, "", ""},
      {T::spacebar, {"js vlm_spacebar()", "next"}, "", ""},
      {T::copy_address, {"copy \"carol@example.com\""}, "", ""},
      {T::add_to_address_book, {}, "contact_add", ""},
      {T::search_address, {"search \"from: carol@example.com\""}, "", ""},
      {T::print, {"print thread in the selected folder"}, "print", ""},
      {T::thread_info, {}, "", "----- thread_info -----"},
  };
  // Pins the table's length, so adding or dropping a row means changing this number too. It does
  // not check that the kinds are distinct.
  ASSERT_EQ(cases.size(), 26u);

  // The show_message_folder row expects part-1.txt to be revealed, so the file has to be on disk
  // in the message's folder before the loop starts.
  const auto folder = message_folder(message_ref);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "part-1.txt") << "x";
  // The row before 5 is 4, which is what the prev_message row expects to be selected. Row 4 is not
  // among the visible rows 6 to 8, and the same case expects a scroll to it as well.
  list->table->lastx_selected_row = 5;
  list->table->number_of_rows = 10;
  list->table->visible = {6, 7, 8};
  select(inbox_ref, {thread_ref});

  for (const auto& c : cases) {
    SCOPED_TRACE(vlm_action_type_text(c.kind));
    nova::test::LogCapture log;
    calls.clear();
    // Suspended before the run so that an operation added by it stays in the queue to be looked
    // at, instead of starting at once.
    ui->interface_queue.set_suspended(true);
    auto info = request(c.kind);
    // Every kind gets the same full request, with a thread, a message, an address and a folder, so
    // a difference between rows comes from the kind alone.
    info->threads = VLMThreadRefs{thread_ref};
    info->messages = std::vector<VLMShadowRef<VLMMessage>>{message_ref};
    info->addresses = std::vector<VLMShadowRef<VLMAddress>>{address_ref};
    info->folder_jolly = trash_ref;
    info->zguid_message = "z";
    ui->run(info);
    EXPECT_EQ(calls, c.calls);
    const auto queued = ui->interface_queue.operations();
    if (c.queued.empty()) {
      EXPECT_TRUE(queued.empty());
    } else {
      // An assert and not an expectation, because front() on an empty list is undefined.
      ASSERT_EQ(queued.size(), 1u);
      EXPECT_EQ(queued_kind(queued.front()), c.queued);
    }
    if (!c.logged.empty()) EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    // Cancelled while the queue is still suspended. Resuming first could let the operation start
    // and add its calls to a later row. The wait then empties the queue before the next pass.
    ui->interface_queue.cancel_all_operations();
    ui->interface_queue.set_suspended(false);
    ui->interface_queue.wait_until_all_operations_are_finished();
    // This kind records no call, so its effect is read from the selected folder. The inbox
    // selection is put back because the rows after it are written for that selection.
    if (c.kind == T::go_to_folder) {
      EXPECT_EQ(accounts->my_selected_folder.id(), trash_ref.id());
      select(inbox_ref, {thread_ref});
    }
  }
}

TEST_F(VLMInterfaceFixture, AKindOutsideTheTableIsLoggedAndDropped) {
  nova::test::LogCapture log;
  // None of these three kinds has a row in the table above.
  for (vlm_action_type kind : {vlm_action_type::open_message, vlm_action_type::archive, vlm_action_type::show_message_eml}) {
    ui->run(request(kind));
  }
  EXPECT_TRUE(calls.empty());
  const std::string text = log.text();
  EXPECT_NE(text.find("interface action not mapped open_message"), std::string::npos) << text;
  EXPECT_NE(text.find("interface action not mapped archive"), std::string::npos);
  EXPECT_NE(text.find("interface action not mapped show_message_eml"), std::string::npos);
}

TEST_F(VLMInterfaceFixture, CasesWithoutTheirPartDoNothing) {
  // Takes away both delegates and the web view, the parts that the kinds below would drive.
  ui->message_delegate = nullptr;
  ui->search_interface_delegate = nullptr;
  viewer->has_web_view = false;
  select(inbox_ref, {thread_ref});
  for (vlm_action_type kind : {vlm_action_type::prev_message, vlm_action_type::next_message, vlm_action_type::spacebar,
                               vlm_action_type::show_thread_render, vlm_action_type::show_message_render_content,
                               vlm_action_type::activate_search, vlm_action_type::search_address,
                               vlm_action_type::show_go_to_folder}) {
    // The calls are not cleared between kinds, so the single comparison after the loop covers all
    // eight: one stray call from any of them would show up there.
    ui->run(request(kind));
  }
  // The menu is made, but there is no list to show it on.
  EXPECT_EQ(calls, InterfaceCalls{"menu go_to of 1 threads"});
}

}  // namespace
