// The single-key shortcuts of the main window: plain keys stand for commands ("c" composes, "e"
// archives, "j" and "k" move through the list). One capture-phase key controller on the main
// window sees every key press before the window's widgets do; a press that is a shortcut, made
// while the user works in the main view outside any text, runs its command through the action
// manager and ends there. Every other press goes on unchanged.
//
// Filters, in order: a press with Ctrl, Alt or Super held passes, and so does one with Shift
// alone unless its row is an arrow or forward-delete row; a press into text passes
// (VLMTextFocus); a press while the focus is outside the main view passes. Then the interface
// keys, then the message keys (VLMShortcutTables), then the menu keys: the keys the menu bar
// shows for entries that no accelerator may carry because text fields need them (BackSpace
// archives, Control+BackSpace trashes), whatever the modifiers. Main thread only.
#pragma once

#include "App/Shortcuts/VLMKeyBoardEventsProtocol.h"
#include "App/Shortcuts/VLMKeyPress.h"
#include "App/Shortcuts/VLMMainViewFocusProtocol.h"
#include "App/Shortcuts/VLMShortcutCommands.h"

#include <functional>
#include <memory>

namespace Gtk {
class EventControllerKey;
class Window;
}  // namespace Gtk

struct VLMShortcutRow;

// Where the focus was when a key was pressed.
struct VLMKeyContext {
  // The press goes into text (an editable widget, the composer's editor, an open popover).
  bool text_focus = false;
  // The active window's focus lies in the main view.
  bool main_view = false;
};

class VLMKeyBoardEvents {
 public:
  // `commands` null: the shared action and account managers.
  explicit VLMKeyBoardEvents(std::shared_ptr<VLMShortcutCommands> commands = nullptr);
  // Takes the controller off its window.
  ~VLMKeyBoardEvents();
  VLMKeyBoardEvents(const VLMKeyBoardEvents&) = delete;
  VLMKeyBoardEvents& operator=(const VLMKeyBoardEvents&) = delete;

  // Keeps the delegate and puts the key controller on the window (once; a second call does
  // nothing). `main_view` answers the main-window filter.
  void start_monitor(std::shared_ptr<VLMKeyBoardEventsProtocol> delegate, Gtk::Window& window,
                     std::shared_ptr<VLMMainViewFocusProtocol> main_view);

  // True when the press ran a shortcut (and ends here).
  bool handle_key_down(const VLMKeyPress& press, const VLMKeyContext& context);
  // Each: true when its table had the key (its command has been run).
  bool run_interface_key(const VLMKeyPress& press);
  bool run_message_key(const VLMKeyPress& press);

  std::shared_ptr<VLMKeyBoardEventsProtocol> key_delegatex;
  std::shared_ptr<VLMMainViewFocusProtocol> main_view;
  // Runs the menu entry of a menu key; true when it had one (default: the application menu's,
  // VLMAppMenu::activate_menu_key; none: no menu keys).
  std::function<bool(const VLMKeyPress&)> menu_keys;

 private:
  void run_row(const VLMShortcutRow& row);
  bool run_single_key(const VLMKeyPress& press);

  std::shared_ptr<VLMShortcutCommands> commands_;
  std::shared_ptr<Gtk::EventControllerKey> key_monitor_;
};
