// The interface dispatcher's cases at their edges: the first and last rows, the refresh cycle
// stopped or without a folder, requests without addresses or items, menus without an event, the
// page's answers, the message folder on disk, the address book's outcome and printing.
#include "InterfaceFixture.h"

#include "Core/Errors/VLMErrorEnums.h"

namespace {

// A step goes from the anchor to the next row and is held within the table; the select call is
// made even when the row stays the same. A scroll follows only when the target isn't among the
// visible rows.
TEST_F(VLMInterfaceFixture, ListMovesStopAtTheFirstAndLastRows) {
  struct Move {
    int step;
    std::int64_t anchor;
    std::vector<std::int64_t> visible;
    InterfaceCalls calls;
  };
  // Upward steps use mode 2, downward ones mode 1. From 3 one step up is 2: with 0 to 2 visible
  // that is enough, with 5 and 6 visible the table also scrolls to 2. From 9, the last of ten, one
  // step down would be 10 and stays at 9.
  const std::vector<Move> moves = {
      {-1, 0, {0, 1, 2}, {"select 0 mode 2"}},
      {-1, 3, {0, 1, 2}, {"select 2 mode 2"}},
      {-1, 3, {5, 6}, {"select 2 mode 2", "scroll 2 bottom animated"}},
      {+1, 9, {7, 8, 9}, {"select 9 mode 1"}},
      {+1, 4, {7, 8, 9}, {"select 5 mode 1", "scroll 5 bottom animated"}},
  };
  list->table->number_of_rows = 10;
  for (const auto& move : moves) {
    calls.clear();
    list->table->lastx_selected_row = move.anchor;
    list->table->visible = move.visible;
    list->table->select_adjacent_row(move.step);
    EXPECT_EQ(calls, move.calls) << "step " << move.step << " from " << move.anchor;
  }
  // The dispatcher's previous message is the same move.
  calls.clear();
  list->table->lastx_selected_row = 0;
  list->table->visible = {0, 1};
  ui->run(request(vlm_action_type::prev_message));
  EXPECT_EQ(calls, InterfaceCalls{"select 0 mode 2"});
}

TEST_F(VLMInterfaceFixture, RefreshOnlyWhileTheCycleRuns) {
  // A stopped cycle drops the request, although a folder is selected.
  cycle->active = false;
  select(inbox_ref, {});
  ui->run(request(vlm_action_type::refresh_inbox_action));
  EXPECT_TRUE(calls.empty());

  cycle->active = true;
  // With the cycle running, the missing folder doesn't stop the request: the cycle is handed an
  // empty reference.
  select(VLMFolderRef(), {});
  ui->run(request(vlm_action_type::refresh_inbox_action));
  EXPECT_EQ(calls, InterfaceCalls{"refresh no folder"});
}

TEST_F(VLMInterfaceFixture, WithoutAnAddressSearchIsTheBarePrefixAndTheClipboardIsKept) {
  ui->run(request(vlm_action_type::search_address));
  ui->run(request(vlm_action_type::copy_address));
  EXPECT_EQ(calls, InterfaceCalls{"search \"from: \""});
}

TEST_F(VLMInterfaceFixture, PrintTakesTheFirstItemThereIs) {
  struct PrintCase {
    std::string name;
    bool thread_in_request;
    bool message_in_request;
    bool thread_selected;
    bool message_in_viewer;
    InterfaceCalls calls;
  };
  // The order is the request's thread, the request's message, the selected thread, the viewer's
  // message. In "message only" a thread is selected too, yet the message named by the request
  // wins.
  const std::vector<PrintCase> cases = {
      {"nothing anywhere", false, false, false, false, {}},
      {"thread and message", true, true, true, true, {"print thread in the selected folder"}},
      {"message only", false, true, true, true, {"print message in the selected folder"}},
      {"selection", false, false, true, true, {"print thread in the selected folder"}},
      {"viewer's message", false, false, false, true, {"print message in the selected folder"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    // The inbox is selected in each case, hence the folder in each expected print; the empty list
    // clears a thread selected by the case before.
    select(inbox_ref, c.thread_selected ? VLMThreadRefs{thread_ref} : VLMThreadRefs{});
    viewer->message = c.message_in_viewer ? message_ref : VLMShadowRef<VLMMessage>();
    auto info = request(vlm_action_type::print);
    if (c.thread_in_request) info->threads = VLMThreadRefs{thread_ref};
    if (c.message_in_request) info->messages = std::vector<VLMShadowRef<VLMMessage>>{message_ref};
    ui->run(info);
    finish_operations();
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(VLMInterfaceFixture, AFailedPrintIsShown) {
  printer->failure = VLMError(render_error::missing_thread);
  auto info = request(vlm_action_type::print);
  info->threads = VLMThreadRefs{thread_ref};
  ui->run(info);
  finish_operations();
  // The print request comes first, the alert second; the test stops here if either is missing,
  // before calls[1] is read.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], "alert " + VLMError(render_error::missing_thread).text());
}

TEST_F(VLMInterfaceFixture, FolderMenusNeedAnEventOfTheListsWindow) {
  // The menus are still built, as the two calls show, but without an event no "menu shown at"
  // follows.
  effects->event.reset();
  select(inbox_ref, {});
  for (vlm_action_type kind : {vlm_action_type::show_go_to_folder, vlm_action_type::show_move_folder_menu})
    ui->run(request(kind));
  EXPECT_EQ(calls, (InterfaceCalls{"menu go_to of 0 threads", "menu move of 0 threads for action_move_to"}));
}

TEST_F(VLMInterfaceFixture, TheSpaceBarMovesOnOnlyWhenThePageSaysTrue) {
  struct PageAnswer {
    std::optional<std::string> json;
    std::optional<std::string> error;
    bool moves;
  };
  // Only the JSON value true moves on; the text "yes" doesn't count, though JavaScript would take
  // it for true.
  for (const auto& answer : std::vector<PageAnswer>{{"true", std::nullopt, true},
                                                    {"false", std::nullopt, false},
                                                    {"\"yes\"", std::nullopt, false},
                                                    {std::nullopt, "ReferenceError: vlm_spacebar", false}}) {
    nova::test::LogCapture log;
    calls.clear();
    viewer->web.answer = answer.json;
    viewer->web.failure = answer.error;
    ui->run(request(vlm_action_type::spacebar));
    // One call is the script itself; the second is the move.
    EXPECT_EQ(calls.size(), answer.moves ? 2u : 1u) << answer.json.value_or("error");
    if (answer.error) {
      EXPECT_NE(log.text().find("js_execute_simple failed vlm_spacebar() ReferenceError: vlm_spacebar"), std::string::npos);
    }
  }
}

TEST_F(VLMInterfaceFixture, TheMessageFolderShowsItsFirstEntryOrItself) {
  const auto folder = message_folder(message_ref);
  auto info = request(vlm_action_type::show_message_folder);
  info->messages = std::vector<VLMShadowRef<VLMMessage>>{message_ref};

  {
    nova::test::LogCapture log;
    ui->run(info);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(log.text().find("show_message_folder"), std::string::npos) << "a folder never made is no error";
  }

  std::filesystem::create_directories(folder);
  ui->run(info);
  EXPECT_EQ(calls, InterfaceCalls{"reveal " + folder.filename().string()});

  calls.clear();
  // b.pdf is written first and a.png is still the one shown: the name decides, not the time.
  std::ofstream(folder / "b.pdf") << "b";
  std::ofstream(folder / "a.png") << "a";
  ui->run(info);
  EXPECT_EQ(calls, InterfaceCalls{"reveal a.png"});

  calls.clear();
  // Without messages in the request there is no folder to show.
  ui->run(request(vlm_action_type::show_message_folder));
  EXPECT_TRUE(calls.empty());
}

TEST_F(VLMInterfaceFixture, AnAddedSenderOpensTheContactsWindowAndAFailureIsShown) {
  auto info = request(vlm_action_type::add_to_address_book);
  info->addresses = std::vector<VLMShadowRef<VLMAddress>>{address_ref};

  const auto book = files.path() / "contacts";
  std::filesystem::create_directories(book);
  defaults.set_string("address_book_folder", book.string());
  ui->run(info);
  finish_operations();
  EXPECT_EQ(calls, InterfaceCalls{"contacts window carol@example.com"});
  EXPECT_FALSE(std::filesystem::is_empty(book));

  calls.clear();
  const auto not_a_folder = files.path() / "not-a-folder";
  // A plain file where a folder is expected makes the write fail. The defaults are changed under
  // the same dispatcher, so the setting has to be read anew for each run.
  std::ofstream(not_a_folder) << "x";
  defaults.set_string("address_book_folder", not_a_folder.string());
  ui->run(info);
  finish_operations();
  // A single call means that the contacts window stays closed after a failure.
  ASSERT_EQ(calls.size(), 1u);
  // rfind from position 0 only matches at the start; the rest of the alert, which depends on the
  // error, is left open.
  EXPECT_EQ(calls[0].rfind("alert ", 0), 0u) << calls[0];
}

TEST_F(VLMInterfaceFixture, ThreadDiagnosticsListFoldersMessagesAndSortRows) {
  nova::test::LogCapture log;
  stack->perform_sync([&](Transaction& t) {
    // The name is set and the thread refreshed before the request, so both the folder list and the
    // sort rows can show "Inbox".
    alice.folder(t, folder_type::inbox).set_name(std::string("Inbox"));
    VLMThreadUtility::refresh_thread(thread_ref.in(t), t);
  });
  auto info = request(vlm_action_type::thread_info);
  info->threads = VLMThreadRefs{thread_ref};
  ui->run(info);
  const std::string text = log.text();
  // Finds the first place of a text, so the comparisons below check the order of the blocks:
  // heading, messages, sort rows.
  const auto at = [&](const std::string& line) { return text.find(line); };
  ASSERT_NE(at("----- thread_info -----"), std::string::npos) << text;
  EXPECT_NE(at("thread_info folders [\"Inbox\"]"), std::string::npos) << text;
  EXPECT_LT(at("----- thread_info -----"), at("VLMMessage"));
  EXPECT_LT(at("VLMMessage"), at("msg "));
  EXPECT_LT(at("msg "), at("VLMThreadSort"));
  EXPECT_NE(at("sortt "), std::string::npos) << text;
  EXPECT_NE(at("Optional(\"Inbox\")"), std::string::npos) << text;
}

}  // namespace
