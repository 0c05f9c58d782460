// The thread list's row commands: the swipe looks and end modes, the action a completed swipe
// runs, the looks of rows removed by actions, the drop-in after a reload, pull to refresh and
// load more through a scripted refresh cycle (and what its check reads of the store).
#include "MessageListRig.h"

#include "Core/Logging/VLMLog.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Queries/VLMSearchInfo.h"
#include "Sync/Refresh/VLMMultipleRefreshInfo.h"
#include "Toolkit/Table/OVLRowView.h"
#include "Toolkit/Table/VLMOVLTableAnimation.h"
#include "support/LogCapture.h"
#include "support/SqliteStatementTrace.h"

#include <gtest/gtest.h>

namespace nova::test {
namespace {

using std::chrono::milliseconds;

class MessageRowCommands : public MessageListRig {
 protected:
  struct Refresh {
    std::shared_ptr<const VLMMultipleRefreshInfo> request;
    std::function<void()> done;
  };

  void SetUp() override {
    height = 800;  // eight rows show
    MessageListRig::SetUp();
  }
  VLMMessageListServices scripted_services() {
    auto made = services();
    made.cycle_active = [this] { return cycle_running; };
    made.refresh = [this](std::shared_ptr<const VLMMultipleRefreshInfo> request, std::function<void()> done) {
      refreshes.push_back({std::move(request), std::move(done)});
    };
    return made;
  }
  void make_scripted_list() {
    list = std::make_shared<VLMMessageViewController>(scripted_services());
    list->my_host_layer = OVLView::make<OVLHostView>();
    list->my_host_layer->nsview = host;
    list->my_host_layer->set_frame({0, 0, width, height});
    root->add_sublayer(list->my_host_layer);
    list->build_layers();
  }
  // The scripted list showing alice's Inbox, 30 threads stored of the 100 Gmail holds.
  void show_thirty_of_a_hundred_inbox_threads() {
    make_scripted_list();
    add_box_threads(alice, 30, {folder_type::inbox});
    stack->perform_sync([&](Transaction& t) { alice.folder(t, folder_type::inbox).set_gmailThreadsTotal(100); });
    nova::drain_main_queue();
    start();
    select(alice, folder_type::inbox);
  }
  std::vector<ObjectId> add_box_threads(const Box& box, int count, const std::vector<folder_type>& types) {
    std::vector<ObjectId> made;
    stack->perform_sync([&](Transaction& t) {
      for (int i = 0; i < count; ++i) made.push_back(add_thread(t, box, types).object_id());
    });
    nova::drain_main_queue();
    return made;
  }
  std::shared_ptr<OVLRowView> row_view(std::int64_t row) {
    for (const auto& view : table().row_views) {
      if (view->row() == row) return view;
    }
    return nullptr;
  }
  ObjectId sort_row_of(ObjectId thread, const Box& box, folder_type type) {
    return stack->perform_read([&](Transaction& t) {
      for (VLMThreadSort row : VLMThread(t.object(thread)).sort_threads()) {
        if (row.folder().object_id() == box.folders.at(type)) return row.object_id();
      }
      return ObjectId();
    });
  }
  // A row layer outside the table showing `sort`.
  static std::shared_ptr<OVLRowView> detached_row(ObjectId sort, row_action_type ended = row_action_type::none) {
    auto row = OVLView::make<OVLRowView>();
    if (sort) row->object = sort;
    row->action_view = OVLView::make<OVLRowActionView>();
    row->action_view->row_action = ended;
    return row;
  }
  void pending_action(ObjectId thread, vlm_action_type type, bool removed_sort_rows = true) {
    stack->perform_sync([&](Transaction& t) {
      VLMThread stored(t.object(thread));
      VLMAction action = VLMAction::create(t);
      action.set_action_type(std::string(vlm_action_type_text(type)));
      action.set_action_is_retryable(1);
      action.add_to_action_threads(stored);
      if (removed_sort_rows) {
        for (VLMThreadSort row : stored.sort_threads()) row.set_action_removed(1);
      }
    });
    nova::drain_main_queue();
  }
  static std::string code(const std::shared_ptr<VLMOVLTableSwipeActionInfo>& look) {
    return look ? look->swipe_action_code : "none";
  }

  bool cycle_running = false;
  std::vector<Refresh> refreshes;
};

TEST_F(MessageRowCommands, TheEndModeAndTheSwipedActionFollowTheFolderAndTheSide) {
  const struct Case {
    const char* name;
    folder_type folder;
    bool searching;
    bool toward_left;
    std::vector<folder_type> thread_in;
    int mode;
    vlm_action_type runs;
  } cases[] = {
      {"Inbox, left", folder_type::inbox, false, true, {folder_type::inbox, folder_type::all_mail}, 2,
       vlm_action_type::archive},
      {"All Mail, left", folder_type::all_mail, false, true, {folder_type::inbox, folder_type::all_mail}, 1,
       vlm_action_type::archive},
      {"Inbox during a search, left", folder_type::inbox, true, true, {folder_type::inbox, folder_type::all_mail}, 1,
       vlm_action_type::archive},
      {"Inbox, right", folder_type::inbox, false, false, {folder_type::inbox, folder_type::all_mail}, 2,
       vlm_action_type::trash},
      {"All Mail, right", folder_type::all_mail, false, false, {folder_type::inbox, folder_type::all_mail}, 2,
       vlm_action_type::trash},
      {"Trash, right", folder_type::trash, false, false, {folder_type::trash}, 2, vlm_action_type::delete_},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    select(bob, folder_type::sent);
    const auto thread = add_box_threads(bob, 1, c.thread_in).front();
    select(bob, c.folder);
    if (c.searching) list->search_field_did_start_search();
    ASSERT_EQ(thread_at(0), thread);
    const auto row = row_view(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(list->swipe_end_mode(table(), row, c.toward_left), c.mode);
    actions->commands.clear();
    list->did_swipe_row(table(), {row}, c.toward_left);
    ASSERT_EQ(actions->commands.size(), 1u);
    EXPECT_EQ(actions->commands[0].action_type, c.runs);
    EXPECT_EQ(commanded_threads(0), std::vector<ObjectId>{thread});
    if (c.searching) list->search_field_did_end_search();
  }
  select(alice, folder_type::all_mail);
  EXPECT_EQ(list->swipe_end_mode(table(), detached_row(ObjectId()), true), 0);
}

TEST_F(MessageRowCommands, TheLooksOfASwipeComeFromTheThreadsActions) {
  const auto threads = add_box_threads(alice, 1, {folder_type::inbox});
  start();
  select(alice, folder_type::inbox);
  const auto looks = list->swipe_actions_for_row(table(), {row_view(0)});
  EXPECT_EQ(code(looks->swipe_action_info_toward_left), "action_archive");
  EXPECT_EQ(code(looks->swipe_action_info_toward_right), "action_trash");
  EXPECT_FALSE(looks->swipe_action_info_toward_left->swipe_action_name.empty());
  const auto none = list->swipe_actions_for_row(table(), {detached_row(ObjectId())});
  EXPECT_EQ(none->swipe_action_info_toward_left, nullptr);
  EXPECT_EQ(none->swipe_action_info_toward_right, nullptr);
}

TEST_F(MessageRowCommands, ABulkSwipeRunsOneActionWithTheThreadsInRowOrder) {
  add_box_threads(alice, 3, {folder_type::inbox});
  start();
  select(alice, folder_type::inbox);
  const std::vector<ObjectId> shown = {thread_at(0), thread_at(1), thread_at(2)};
  list->did_swipe_row(table(), {row_view(2), row_view(0), row_view(1)}, true);
  ASSERT_EQ(actions->commands.size(), 1u);
  EXPECT_EQ(actions->commands[0].action_type, vlm_action_type::archive);
  EXPECT_EQ(commanded_threads(0), shown);
}

TEST_F(MessageRowCommands, ARemovedRowTakesTheLookOfTheActionThatRemovedIt) {
  start();
  select(alice, folder_type::inbox);
  const struct Case {
    const char* name;
    std::optional<vlm_action_type> pending;  // none: the sort row is not marked removed
    row_action_type ended;
    bool should_animate;
    bool animate_cell;
    bool toward_left;
    const char* left;
    const char* right;
  } cases[] = {
      {"archived with a key", vlm_action_type::archive, row_action_type::none, true, true, true, "action_archive", "none"},
      {"trashed from a menu", vlm_action_type::trash, row_action_type::none, true, true, false, "none", "action_trash"},
      {"an action of neither look", vlm_action_type::mark_as_read, row_action_type::none, true, true, true, "none",
       "none"},
      {"swiped away", vlm_action_type::archive, row_action_type::left, false, false, false, "", ""},
      {"not removed by an action", std::nullopt, row_action_type::none, true, false, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto thread = add_box_threads(alice, 1, {folder_type::inbox}).front();
    const auto sort = sort_row_of(thread, alice, folder_type::inbox);
    const auto looks = list->swipe_actions_for_row(table(), {detached_row(sort)});
    if (c.pending) pending_action(thread, *c.pending);
    const auto animation = list->animation_for_row(table(), detached_row(sort, c.ended), looks);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->should_animate, c.should_animate);
    EXPECT_EQ(animation->should_animate_cell, c.animate_cell);
    EXPECT_EQ(animation->toward_left, c.toward_left);
    if (c.animate_cell) {
      ASSERT_NE(animation->swipe_animations, nullptr);
      EXPECT_EQ(code(animation->swipe_animations->swipe_action_info_toward_left), c.left);
      EXPECT_EQ(code(animation->swipe_animations->swipe_action_info_toward_right), c.right);
    } else {
      EXPECT_EQ(animation->swipe_animations, nullptr);
    }
  }
}

TEST_F(MessageRowCommands, ARemovedRowWithoutThreadIsLoggedAndKeepsTheDefault) {
  start();
  LogCapture log;
  const ObjectId sort = stack->perform_sync([&](Transaction& t) {
    VLMThreadSort row = VLMThreadSort::create(t);
    row.set_action_removed(1);
    return row.object_id();
  });
  const auto animation = list->animation_for_row(table(), detached_row(sort), nullptr);
  EXPECT_TRUE(animation->should_animate);
  EXPECT_FALSE(animation->should_animate_cell);
  EXPECT_NE(log.text().find("should_remove_cell_view_animation missing thread"), std::string::npos);
}

TEST_F(MessageRowCommands, AfterAReloadTheVisibleRowsDropIn) {
  add_box_threads(alice, 40, {folder_type::inbox});
  start();
  select(alice, folder_type::inbox);
  ASSERT_EQ(table().visible_row_indexes(0).size(), 8u);
  std::vector<std::shared_ptr<OVLRowView>> dropped;
  for (const auto& row : table().row_views) {
    const bool expected = row->row() < 18;
    EXPECT_EQ(row->has_animation("message_animation_group"), expected) << "row " << row->row();
    if (expected) dropped.push_back(row);
  }
  ASSERT_EQ(dropped.size(), 18u);
  for (const auto& row : dropped) {
    const double place = static_cast<double>(row->row()) * 100 + 50;
    EXPECT_EQ(row->position().y, place);
    EXPECT_EQ(row->opacity(), 1);
    EXPECT_DOUBLE_EQ(row->drawn_position().y, place - 200);
    EXPECT_DOUBLE_EQ(row->drawn_opacity(), 0.5);
  }
  clock->advance(milliseconds(400));
  nova::layer::AnimationDriver::shared().step();
  for (const auto& row : dropped) {
    EXPECT_DOUBLE_EQ(row->drawn_position().y, static_cast<double>(row->row()) * 100 + 50);
    EXPECT_DOUBLE_EQ(row->drawn_opacity(), 1);
    EXPECT_FALSE(row->has_animation("message_animation_group"));
  }
  // Rows made by scrolling later do not drop in.
  table().scroll_to_row(35, true, false);
  commit();
  for (const auto& row : table().row_views) {
    EXPECT_FALSE(row->has_animation("message_animation_group")) << "row " << row->row();
  }
}

TEST_F(MessageRowCommands, PullToRefreshAsksTheRunningCycleForTheSelectedFolder) {
  make_scripted_list();
  start();
  select(alice, folder_type::sent);
  list->did_scroll_other(table());
  EXPECT_TRUE(refreshes.empty());
  cycle_running = true;
  list->did_scroll_other(table());
  ASSERT_EQ(refreshes.size(), 1u);
  const auto& request = *refreshes[0].request;
  EXPECT_EQ(request.folder.id(), alice.folders.at(folder_type::sent));
  EXPECT_FALSE(request.folder_type);
  EXPECT_FALSE(request.load_more);
  EXPECT_FALSE(request.resync);
}

TEST_F(MessageRowCommands, ScrollingNearTheEndLoadsMoreOnceUntilItEnds) {
  show_thirty_of_a_hundred_inbox_threads();
  list->load_more(0);  // the top: far from the end
  EXPECT_TRUE(refreshes.empty());
  table().scroll_to_row(29, false, false);
  commit();
  list->load_more(2200);
  list->load_more(2100);  // up
  list->load_more(2300);  // already loading
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_TRUE(refreshes[0].request->load_more);
  EXPECT_EQ(refreshes[0].request->folder.id(), alice.folders.at(folder_type::inbox));
  EXPECT_TRUE(list->load_more_trigger->loading_more);
  refreshes[0].done();
  nova::drain_main_queue();
  EXPECT_FALSE(list->load_more_trigger->loading_more);
  list->load_more(2300);
  EXPECT_EQ(refreshes.size(), 2u);
}

// The store's statements, seen from the fixture's first connection on.
class MessageRowCommandsTraced : public MessageRowCommands {
 protected:
  SqliteStatementTrace trace;
};

TEST_F(MessageRowCommandsTraced, TheCheckAtTheEndCountsTheFoldersThreadsWithoutReadingThem) {
  show_thirty_of_a_hundred_inbox_threads();
  table().scroll_to_row(29, false, false);  // the scroll asks once
  commit();
  ASSERT_EQ(refreshes.size(), 1u);
  refreshes[0].done();
  nova::drain_main_queue();
  trace.clear();
  list->load_more(2300);  // on the main thread, on every scroll near the end of a folder of any size
  ASSERT_EQ(refreshes.size(), 2u);
  // The folder's threads counted once, and nothing else read of them.
  const auto of_threads = trace.matching({"VLMFolder_threads"});
  EXPECT_EQ(of_threads.size(), 1u);
  EXPECT_EQ(trace.matching({"COUNT(*) FROM", "VLMFolder_threads"}), of_threads);
  EXPECT_TRUE(trace.matching({"FROM \"VLMThread\""}).empty());
}

}  // namespace
}  // namespace nova::test
