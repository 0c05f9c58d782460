// Single-key shortcuts: which presses run which command (with the selected threads or none) and
// which pass through: modifiers, text focus, another window, keys in neither table.
#include "Actions/Manager/VLMActionManager.h"
#include "Actions/Records/VLMActionCreateDataOperation.h"
#include "App/Shortcuts/VLMKeyBoardEvents.h"
#include "App/Shortcuts/VLMShortcutCommands.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Store/TwoAccountsFixture.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the commands instead of running them; the starred test reads the store.
class ShortcutRecordingCommands : public VLMShortcutCommands {
 public:
  // What the test says is selected; left empty, it stands for no selection.
  VLMThreadRefs selection;
  std::vector<std::string> ran;
  VLMThreadRefs selected_threads() override { return selection; }
  // Keeps a missing thread list apart from an empty one. "j" passes none and gives
  // "action_next_message without threads", while "e" with nothing selected passes an empty list
  // and gives "action_archive with 0 threads".
  void run_action(vlm_action_type type, std::optional<VLMThreadRefs> threads) override {
    ran.push_back(std::string(vlm_action_type_text(type)) +
                  (threads ? " with " + std::to_string(threads->size()) + " threads" : " without threads"));
  }
  // The argument means unread, the reverse of what the method's name suggests: true comes from "u"
  // and false from "i".
  void set_read(bool unread) override { ran.push_back(unread ? "set_read unread" : "set_read read"); }
};

enum class Selection { none, plain, starred };
// Becomes the two flags of the key context. Only text sets the text focus, and only
// outside_main_view clears the main view, so each value differs from list in exactly one flag.
enum class Focus { list, text, outside_main_view };

// One press and its outcome. The key value and state are raw GDK numbers, so each row also goes
// through the translation in from_gdk.
struct KeyCase {
  std::string name;
  unsigned keyval;
  unsigned gdk_state;
  Focus focus;
  Selection selection;
  // The command run, or empty when the press passes.
  std::string ran;
};

class VLMShortcutFixture : public VLMTwoAccountsFixture {
 protected:
  void SetUp() override {
    // The base goes first, since the lines below use its stack and its alice account.
    VLMTwoAccountsFixture::SetUp();
    // The two threads differ only in the starred folder, so the "s" rows can get different
    // commands only from that.
    stack->perform_sync([&](Transaction& t) {
      plain = VLMThreadRef(add_thread(t, alice, {folder_type::inbox}));
      starred = VLMThreadRef(add_thread(t, alice, {folder_type::inbox, folder_type::starred}));
    });
  }
  VLMThreadRef plain, starred;
};

TEST_F(VLMShortcutFixture, PressesRunTheirCommandOrPass) {
  // The state decides as much as the key does. GDK_KEY_J arrives both with Shift and with Caps
  // Lock: the first passes, the second runs next_message like a plain "j". Shift is ignored for
  // the Left and Right arrows but makes Return pass.
  constexpr unsigned shift = GDK_SHIFT_MASK, control = GDK_CONTROL_MASK, alt = GDK_ALT_MASK, caps = GDK_LOCK_MASK,
                     super = GDK_SUPER_MASK;
  const std::vector<KeyCase> cases = {
      // The interface keys.
      {"g", GDK_KEY_g, 0, Focus::list, Selection::plain, "action_show_go_to_folder without threads"},
      {"/", GDK_KEY_slash, 0, Focus::list, Selection::plain, "action_activate_search without threads"},
      {"l", GDK_KEY_l, 0, Focus::list, Selection::plain, "action_show_label_folder_menu without threads"},
      {"v", GDK_KEY_v, 0, Focus::list, Selection::plain, "action_show_move_folder_menu without threads"},
      {"space", GDK_KEY_space, 0, Focus::list, Selection::plain, "action_spacebar without threads"},
      {"Return", GDK_KEY_Return, 0, Focus::list, Selection::plain, "action_archive with 1 threads"},
      {"keypad Enter", GDK_KEY_KP_Enter, 0, Focus::list, Selection::plain, "action_archive with 1 threads"},
      {"Right", GDK_KEY_Right, 0, Focus::list, Selection::plain, "action_archive with 1 threads"},
      {"Delete", GDK_KEY_Delete, 0, Focus::list, Selection::plain, "action_trash with 1 threads"},
      {"Left", GDK_KEY_Left, 0, Focus::list, Selection::plain, "action_trash with 1 threads"},
      // The message keys.
      {"c", GDK_KEY_c, 0, Focus::list, Selection::plain, "action_compose without threads"},
      {"j", GDK_KEY_j, 0, Focus::list, Selection::plain, "action_next_message without threads"},
      {"k", GDK_KEY_k, 0, Focus::list, Selection::plain, "action_prev_message without threads"},
      {"e", GDK_KEY_e, 0, Focus::list, Selection::plain, "action_archive with 1 threads"},
      {"u", GDK_KEY_u, 0, Focus::list, Selection::plain, "set_read unread"},
      {"i", GDK_KEY_i, 0, Focus::list, Selection::plain, "set_read read"},
      // Without a selection the thread commands still run, with no threads.
      {"e unselected", GDK_KEY_e, 0, Focus::list, Selection::none, "action_archive with 0 threads"},
      {"# unselected", GDK_KEY_numbersign, 0, Focus::list, Selection::none, "action_trash with 0 threads"},
      {"f unselected", GDK_KEY_f, 0, Focus::list, Selection::none, "action_forward with 0 threads"},
      {"r unselected", GDK_KEY_r, 0, Focus::list, Selection::none, "action_reply with 0 threads"},
      {"a unselected", GDK_KEY_a, 0, Focus::list, Selection::none, "action_replyall with 0 threads"},
      // Star or unstar by the selection.
      {"s starred", GDK_KEY_s, 0, Focus::list, Selection::starred, "action_mark_as_unstarred with 1 threads"},
      {"s plain", GDK_KEY_s, 0, Focus::list, Selection::plain, "action_mark_as_starred with 1 threads"},
      // Modifiers.
      {"Shift+j", GDK_KEY_J, shift, Focus::list, Selection::plain, ""},
      {"Shift+#", GDK_KEY_numbersign, shift, Focus::list, Selection::plain, ""},
      {"Caps Lock J", GDK_KEY_J, caps, Focus::list, Selection::plain, "action_next_message without threads"},
      {"Shift+Right", GDK_KEY_Right, shift, Focus::list, Selection::plain, "action_archive with 1 threads"},
      {"Shift+Left", GDK_KEY_Left, shift, Focus::list, Selection::plain, "action_trash with 1 threads"},
      {"Shift+Return", GDK_KEY_Return, shift, Focus::list, Selection::plain, ""},
      {"Ctrl+Shift+R", GDK_KEY_R, control | shift, Focus::list, Selection::plain, ""},
      {"Ctrl+Alt+R", GDK_KEY_r, control | alt, Focus::list, Selection::plain, ""},
      {"Alt+Right", GDK_KEY_Right, alt, Focus::list, Selection::plain, ""},
      {"Ctrl+e", GDK_KEY_e, control, Focus::list, Selection::plain, ""},
      {"Super+e", GDK_KEY_e, super, Focus::list, Selection::plain, ""},
      // Keys in neither table.
      {"Up", GDK_KEY_Up, 0, Focus::list, Selection::plain, ""},
      {"Down", GDK_KEY_Down, 0, Focus::list, Selection::plain, ""},
      {"x", GDK_KEY_x, 0, Focus::list, Selection::plain, ""},
      {"Escape", GDK_KEY_Escape, 0, Focus::list, Selection::plain, ""},
      // Text and other windows.
      {"e into text", GDK_KEY_e, 0, Focus::text, Selection::plain, ""},
      {"Right into text", GDK_KEY_Right, 0, Focus::text, Selection::plain, ""},
      {"space into text", GDK_KEY_space, 0, Focus::text, Selection::plain, ""},
      {"e in a composer window", GDK_KEY_e, 0, Focus::outside_main_view, Selection::plain, ""},
      {"Delete in a composer window", GDK_KEY_Delete, 0, Focus::outside_main_view, Selection::plain, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recorder and a new event handler for each row, so the list holds the commands of one
    // press and nothing carries over from the row before.
    auto commands = std::make_shared<ShortcutRecordingCommands>();
    // Selection::none matches neither line and leaves the selection empty.
    if (c.selection == Selection::plain) commands->selection = {plain};
    if (c.selection == Selection::starred) commands->selection = {starred};
    VLMKeyBoardEvents events(commands);
    VLMKeyContext context;
    context.text_focus = c.focus == Focus::text;
    context.main_view = c.focus != Focus::outside_main_view;
    const bool swallowed = events.handle_key_down(VLMKeyPress::from_gdk(c.keyval, c.gdk_state), context);
    // The return value has to agree with what ran. A press swallowed without a command would be
    // lost to the focused widget, and a command whose press was not swallowed would let the same
    // key act twice.
    EXPECT_EQ(swallowed, !c.ran.empty());
    // Compares the whole list, so a passing press must record nothing and a running one exactly
    // one command, never two.
    EXPECT_EQ(commands->ran, c.ran.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.ran});
  }
}

TEST(VLMKeyPressText, KeysTypeTheirLowerCaseTextOrNone) {
  // With Caps Lock the key value is the capital J, yet the text is "j", so a table of lower-case
  // letters matches in both cases.
  EXPECT_EQ(VLMKeyPress::from_gdk(GDK_KEY_J, GDK_LOCK_MASK).characters, "j");
  EXPECT_EQ(VLMKeyPress::from_gdk(GDK_KEY_numbersign, 0).characters, "#");
  // Arrows and Return carry no text, so they can be matched only by their key and not by a
  // character.
  EXPECT_EQ(VLMKeyPress::from_gdk(GDK_KEY_Right, 0).characters, "");
  EXPECT_EQ(VLMKeyPress::from_gdk(GDK_KEY_Return, 0).characters, "");
  // Equality and not a bit test: GDK's two masks must become these two flags with no other bit
  // set.
  EXPECT_EQ(VLMKeyPress::from_gdk(GDK_KEY_e, GDK_SHIFT_MASK | GDK_CONTROL_MASK).modifiers,
            unsigned(VLMKeyPress::shift | VLMKeyPress::control));
}

// Through a real action manager: "i" and "u" mark only what is not already so, and the press
// ends at the shortcut all the same; thread commands without a selection go with no threads.
TEST_F(VLMShortcutFixture, ReadKeysMarkOnlyWhatChanges) {
  auto selection = std::make_shared<VLMPublishedFolder>();
  // Both lambdas below hold this by reference, so assigning it between presses changes the
  // selection for the manager and the shortcuts together. It is declared before them and therefore
  // outlives both.
  VLMThreadRefs selected;
  stack->perform_read([&](Transaction& t) { selection->set_folder(VLMFolderRef(alice.folder(t, folder_type::inbox))); });
  VLMActionManager manager(selection, [&] { return selected; });
  // Keeps each created operation waiting in the queue, where it can be read. As none is carried
  // out, the store stays as the test set it up and a press does not alter the read state the next
  // one meets.
  manager.action_local_queue.set_suspended(true);
  VLMKeyBoardEvents events(std::make_shared<VLMShortcutCommands>(&manager, [&] { return selected; }));
  const VLMKeyContext in_list{false, true};
  // Lists the operations added since the last call, each as its kind and thread count. The main
  // queue is drained first so that work posted there is done before the action queue is read.
  const auto queued = [&] {
    nova::drain_main_queue();
    std::vector<std::string> kinds;
    for (const auto& op : manager.action_local_queue.operations()) {
      auto create = std::dynamic_pointer_cast<VLMActionCreateDataOperation>(op);
      // The queue is suspended, so operations cancelled by an earlier call may still be listed;
      // they must not be counted again.
      if (!create || create->is_cancelled()) continue;
      // A missing thread list is shown as 99, so "action_archive 0" proves that an empty list was
      // passed and not none at all.
      kinds.push_back(std::string(vlm_action_type_text(create->info->action_type)) + " " +
                      std::to_string(create->info->threads ? create->info->threads->size() : 99));
    }
    // Cancelling here is what lets each call report only the presses made after the previous one.
    manager.action_local_queue.cancel_all_operations();
    return kinds;
  };

  // This thread was added without the unread argument, so it counts as read: "i" has nothing to
  // change, while "u" has one thread to mark.
  selected = {plain};
  // The press is swallowed even though nothing is queued for it.
  EXPECT_TRUE(events.handle_key_down(VLMKeyPress::from_gdk(GDK_KEY_i, 0), in_list));
  EXPECT_TRUE(queued().empty()) << "a read selection is not marked read again";
  EXPECT_TRUE(events.handle_key_down(VLMKeyPress::from_gdk(GDK_KEY_u, 0), in_list));
  EXPECT_EQ(queued(), std::vector<std::string>{"action_mark_as_unread 1"});

  VLMThreadRef unread;
  // The last argument makes the thread unread, the opposite start from plain, so now "i" has work
  // to do.
  stack->perform_sync([&](Transaction& t) { unread = VLMThreadRef(add_thread(t, alice, {folder_type::inbox}, true)); });
  selected = {unread};
  EXPECT_TRUE(events.handle_key_down(VLMKeyPress::from_gdk(GDK_KEY_i, 0), in_list));
  EXPECT_EQ(queued(), std::vector<std::string>{"action_mark_as_read 1"});

  selected = {};
  EXPECT_TRUE(events.handle_key_down(VLMKeyPress::from_gdk(GDK_KEY_e, 0), in_list));
  EXPECT_EQ(queued(), std::vector<std::string>{"action_archive 0"});
  // The last call of queued() has cancelled whatever was waiting, so resuming the queue carries
  // out none of these commands.
  manager.action_local_queue.set_suspended(false);
}

}  // namespace
