/*
 * Turns key presses on the main window into commands. The controller's handler gathers where the
 * focus is, handle_key_down filters the press and tries the two shortcut tables and then the menu
 * keys, and run_row hands the matching row to the commands object. The returned bool travels back
 * to GTK, where true ends the press.
 */
#include "App/Shortcuts/VLMKeyBoardEvents.h"

#include "App/Interface/VLMWindowEvents.h"
#include "Shell/Menus/VLMAppMenu.h"
#include "App/Shortcuts/VLMShortcutTables.h"
#include "App/Shortcuts/VLMTextFocus.h"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/window.h>

VLMKeyBoardEvents::VLMKeyBoardEvents(std::shared_ptr<VLMShortcutCommands> commands)
    : menu_keys([](const VLMKeyPress& press) {
        // Going back to GDK bits drops caps lock, so it makes no difference to a menu key.
        return VLMAppMenu::shared()->activate_menu_key(press.keyval, press.gdk_modifiers());
      }),
      commands_(commands ? std::move(commands) : std::make_shared<VLMShortcutCommands>()) {}

VLMKeyBoardEvents::~VLMKeyBoardEvents() {
  // The handler holds `this`, so the controller must leave the window before this object goes. A
  // controller that is no longer on a widget needs no removal.
  if (key_monitor_ && key_monitor_->get_widget()) key_monitor_->get_widget()->remove_controller(key_monitor_);
}

void VLMKeyBoardEvents::start_monitor(std::shared_ptr<VLMKeyBoardEventsProtocol> delegate, Gtk::Window& window,
                                      std::shared_ptr<VLMMainViewFocusProtocol> focus) {
  if (key_monitor_) return;
  key_delegatex = std::move(delegate);
  main_view = std::move(focus);
  VLMWindowEvents::watch(window);
  key_monitor_ = Gtk::EventControllerKey::create();
  // The capture phase runs from the window down to the focused widget, which lets a shortcut win
  // over, for example, a list's own arrow keys.
  key_monitor_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // The handler captures a plain pointer: a counted one would make the controller own itself
  // through its own signal and never be freed.
  Gtk::EventControllerKey* controller = key_monitor_.get();
  // The window is captured by reference and must outlive the controller. The closing `false`
  // connects the handler ahead of the default one.
  key_monitor_->signal_key_pressed().connect(
      [this, controller, &window](guint keyval, guint, Gdk::ModifierType state) {
        VLMWindowEvents::note_key_press(window);
        VLMKeyContext context;
        context.text_focus = VLMTextFocus::press_takes_keys(gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller->gobj())));
        // Without a focus object the answer is false, and no shortcut runs.
        context.main_view = main_view && main_view->focus_in_main_view();
        return handle_key_down(VLMKeyPress::from_gdk(keyval, static_cast<unsigned>(state)), context);
      },
      false);
  window.add_controller(key_monitor_);
}

bool VLMKeyBoardEvents::handle_key_down(const VLMKeyPress& press, const VLMKeyContext& context) {
  // Tested before any lookup, so that menu keys such as BackSpace also stay with the text being
  // edited.
  if (context.text_focus || !context.main_view) return false;
  // Control+BackSpace is turned down by run_single_key because of its modifier but still reaches
  // the menu keys here.
  return run_single_key(press) || (menu_keys && menu_keys(press));
}

bool VLMKeyBoardEvents::run_single_key(const VLMKeyPress& press) {
  // Caps lock is not among these bits, so "c" composes with it on as well.
  if (press.modifiers & (VLMKeyPress::control | VLMKeyPress::alt | VLMKeyPress::super)) return false;
  // The row is looked up in the same order as it would be run, so the flag belongs to the row that
  // will run. Shift+Right finds the archive row and goes on; Shift+C finds the compose row, which
  // lacks the flag, and passes.
  if (press.modifiers & VLMKeyPress::shift) {
    const VLMShortcutRow* row = VLMShortcutTables::find(VLMShortcutTables::interface_keys(), press);
    if (!row) row = VLMShortcutTables::find(VLMShortcutTables::message_keys(), press);
    if (!row || !row->runs_with_shift) return false;
  }
  // The second table is tried only if the first had no row, so one press runs at most one command.
  return run_interface_key(press) || run_message_key(press);
}

bool VLMKeyBoardEvents::run_interface_key(const VLMKeyPress& press) {
  const VLMShortcutRow* row = VLMShortcutTables::find(VLMShortcutTables::interface_keys(), press);
  if (row) run_row(*row);
  return row != nullptr;
}

bool VLMKeyBoardEvents::run_message_key(const VLMKeyPress& press) {
  const VLMShortcutRow* row = VLMShortcutTables::find(VLMShortcutTables::message_keys(), press);
  if (row) run_row(*row);
  return row != nullptr;
}

void VLMKeyBoardEvents::run_row(const VLMShortcutRow& row) {
  using Command = VLMShortcutRow::Command;
  switch (row.command) {
    case Command::mark_read:
      // The argument is the unread state, hence false to mark as read.
      commands_->set_read(false);
      return;
    case Command::mark_unread:
      commands_->set_read(true);
      return;
    case Command::star: {
      // The selection is taken once, so the starred test and the action concern the same threads;
      // it is moved away only after the test.
      VLMThreadRefs threads = commands_->selected_threads();
      const bool starred = commands_->threads_in_starred(threads);
      commands_->run_action(starred ? vlm_action_type::mark_as_unstarred : vlm_action_type::mark_as_starred,
                            std::move(threads));
      return;
    }
    case Command::action:
      commands_->run_action(row.action,
                            row.with_selection ? std::optional<VLMThreadRefs>(commands_->selected_threads()) : std::nullopt);
      return;
  }
}
