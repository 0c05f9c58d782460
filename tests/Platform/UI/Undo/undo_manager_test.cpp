// The undo manager: explicit groups named after their command, undo and redo taking turns when
// a handler registers its opposite, grouping by event, and the "undo" and "redo" actions of the
// action map it is attached to.
#include "Platform/UI/Undo/UndoManager.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nova::ui::UndoManager;

class UndoManagerTest : public ::testing::Test {
 protected:
  // One named group holding `handler`, registered with grouping by event off.
  void register_group(const std::string& name, std::function<void(const std::string&)> handler, std::string object) {
    undo.set_groups_by_event(false);
    undo.begin_undo_grouping();
    undo.register_undo<std::string>(std::move(handler), std::move(object));
    undo.set_action_name(name);
    undo.end_undo_grouping();
    undo.set_groups_by_event(true);
  }
  static void drain_main_context() {
    while (g_main_context_iteration(nullptr, false)) {
    }
  }
  static bool enabled(GActionGroup* group, const char* name) { return g_action_group_get_action_enabled(group, name); }

  UndoManager undo;
  std::vector<std::string> calls;
};

TEST_F(UndoManagerTest, EachGroupIsUndoneOnceWithItsObjectNewestFirst) {
  register_group("Archive", [this](const std::string& o) { calls.push_back("undo " + o); }, "a");
  register_group("Trash", [this](const std::string& o) { calls.push_back("undo " + o); }, "b");
  EXPECT_EQ(undo.undo_action_name(), "Trash");
  EXPECT_EQ(undo.undo_menu_title(), "Undo Trash");
  undo.undo();
  EXPECT_EQ(undo.undo_action_name(), "Archive");
  undo.undo();
  undo.undo();  // nothing left
  EXPECT_EQ(calls, (std::vector<std::string>{"undo b", "undo a"}));
  EXPECT_FALSE(undo.can_undo());
  // The handlers registered nothing, so there is nothing to redo either.
  EXPECT_FALSE(undo.can_redo());
  EXPECT_EQ(undo.redo_menu_title(), "Redo");
}

TEST_F(UndoManagerTest, HandlersThatRegisterTheirOppositeMakeUndoAndRedoAlternate) {
  // As the action manager does: undoing registers a redo entry of the same name, and back.
  std::function<void(const std::string&)> undo_step;
  std::function<void(const std::string&)> redo_step = [&](const std::string& o) {
    calls.push_back("redo " + o);
    register_group("Archive", undo_step, o);
  };
  undo_step = [&](const std::string& o) {
    calls.push_back("undo " + o);
    register_group("Archive", redo_step, o);
  };
  register_group("Archive", undo_step, "t1");

  undo.undo();
  EXPECT_FALSE(undo.can_undo());
  ASSERT_TRUE(undo.can_redo());
  EXPECT_EQ(undo.redo_action_name(), "Archive");
  undo.redo();
  EXPECT_TRUE(undo.can_undo());
  EXPECT_FALSE(undo.can_redo());
  undo.undo();
  undo.redo();
  EXPECT_EQ(calls, (std::vector<std::string>{"undo t1", "redo t1", "undo t1", "redo t1"}));
}

TEST_F(UndoManagerTest, ANewRegistrationClearsWhatCouldBeRedone) {
  register_group("Archive", [this](const std::string& o) { register_group("Archive", [](const std::string&) {}, o); }, "a");
  undo.undo();
  ASSERT_TRUE(undo.can_redo());
  register_group("Trash", [](const std::string&) {}, "b");
  EXPECT_FALSE(undo.can_redo());
  EXPECT_EQ(undo.undo_action_name(), "Trash");
}

TEST_F(UndoManagerTest, GroupingByEventMakesOneEntryOfAnIterationsRegistrations) {
  undo.register_undo<std::string>([this](const std::string& o) { calls.push_back(o); }, "first");
  undo.register_undo<std::string>([this](const std::string& o) { calls.push_back(o); }, "second");
  undo.set_action_name("Typing");
  drain_main_context();
  EXPECT_EQ(undo.grouping_level(), 0);
  undo.register_undo<std::string>([this](const std::string& o) { calls.push_back(o); }, "next event");
  drain_main_context();

  undo.undo();
  EXPECT_EQ(calls, std::vector<std::string>{"next event"});
  EXPECT_EQ(undo.undo_action_name(), "Typing");
  undo.undo();
  EXPECT_EQ(calls, (std::vector<std::string>{"next event", "second", "first"}));
}

TEST_F(UndoManagerTest, WithoutGroupingByEventARegistrationOutsideAGroupIsDropped) {
  undo.set_groups_by_event(false);
  undo.register_undo<std::string>([this](const std::string& o) { calls.push_back(o); }, "lost");
  EXPECT_FALSE(undo.can_undo());
}

TEST_F(UndoManagerTest, TheActionsOfTheMapFollowTheStacks) {
  GSimpleActionGroup* group = g_simple_action_group_new();
  undo.attach(G_ACTION_MAP(group));
  GActionGroup* actions = G_ACTION_GROUP(group);
  ASSERT_TRUE(g_action_group_has_action(actions, "undo"));
  EXPECT_FALSE(enabled(actions, "undo"));
  EXPECT_FALSE(enabled(actions, "redo"));

  register_group("Archive", [this](const std::string& o) {
    calls.push_back("undo " + o);
    register_group("Archive", [this](const std::string& again) { calls.push_back("redo " + again); }, o);
  }, "t");
  EXPECT_TRUE(enabled(actions, "undo"));
  g_action_group_activate_action(actions, "undo", nullptr);
  EXPECT_FALSE(enabled(actions, "undo"));
  EXPECT_TRUE(enabled(actions, "redo"));
  g_action_group_activate_action(actions, "redo", nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"undo t", "redo t"}));

  undo.detach();
  EXPECT_FALSE(g_action_group_has_action(actions, "undo"));
  g_object_unref(group);
}

}  // namespace
