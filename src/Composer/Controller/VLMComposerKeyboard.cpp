// A composer's own keys: the Tab order through its header into the body, and Ctrl+Return.
#include "Composer/Controller/VLMComposerViewController.h"

#include "Composer/Recipients/VLMComposerRecipientsViewController.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/window.h>

namespace {

const Gdk::ModifierType command_modifiers = Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK |
                                           Gdk::ModifierType::SUPER_MASK | Gdk::ModifierType::META_MASK;

bool is_tab(guint key) { return key == GDK_KEY_Tab || key == GDK_KEY_KP_Tab || key == GDK_KEY_ISO_Left_Tab; }
bool shifted(guint key, Gdk::ModifierType state) {
  return key == GDK_KEY_ISO_Left_Tab || (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
}

bool inside(const Gtk::Widget* focus, Gtk::Widget* area) {
  return focus && area && (focus == area || focus->is_ancestor(*area));
}

}  // namespace

void VLMComposerViewController::install_keyboard() {
  Gtk::Widget& root = view();
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  const auto self = [weak] { return std::static_pointer_cast<VLMComposerViewController>(weak.lock()); };

  // Ahead of every field and of the page: Ctrl+Return sends, and Tab leaves the sender row and
  // Shift+Tab the body.
  auto early = Gtk::EventControllerKey::create();
  early->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  early->signal_key_pressed().connect(
      [self](guint key, guint, Gdk::ModifierType state) {
        auto composer = self();
        if (!composer) return false;
        const Gdk::ModifierType modifiers = state & command_modifiers;
        // Ctrl+Shift+Return (send and archive) is not this key.
        const bool shift = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
        if ((key == GDK_KEY_Return || key == GDK_KEY_KP_Enter) && modifiers == Gdk::ModifierType::CONTROL_MASK && !shift) {
          composer->composer_send(0);
          return true;
        }
        if (!is_tab(key) || modifiers != Gdk::ModifierType{}) return false;
        // The sender row and the page keep every key they get; the fields give Tab up themselves
        // and the window offers the move to move_focus.
        const Gtk::Window* shown = composer->window();
        const Gtk::Widget* focus = shown ? shown->get_focus() : nullptr;
        const bool keeps_tab = inside(focus, &composer->account_pop_up_controller()->view()) ||
                               inside(focus, composer->editor_widget());
        return keeps_tab && composer->move_focus(!shifted(key, state));
      },
      false);
  root.add_controller(early);
}

std::vector<VLMComposerViewController::FocusStop> VLMComposerViewController::focus_stops() {
  std::vector<FocusStop> stops;
  if (Gtk::Widget* sender = &account_pop_up_controller()->view(); sender->get_mapped()) {
    stops.push_back({sender, [sender] {
                       if (!sender->child_focus(Gtk::DirectionType::TAB_FORWARD)) sender->grab_focus();
                     }});
  }
  if (auto recipients = std::dynamic_pointer_cast<VLMComposerRecipientsViewController>(recipient_view_controller())) {
    for (const auto& row : recipients->focus_rows()) {
      if (!row.row->get_mapped()) continue;
      Gtk::Widget* field = row.field;
      stops.push_back({row.row, [field] { field->grab_focus(); }});
    }
  }
  if (Gtk::Widget* editor = editor_widget(); editor && editor->get_mapped()) {
    std::weak_ptr<VLMComposerEditorPane> pane = editor_view_controller();
    stops.push_back({editor, [pane] {
                       if (auto alive = pane.lock()) alive->focus_editor();
                     }});
  }
  return stops;
}

int VLMComposerViewController::focused_stop(const std::vector<FocusStop>& stops) const {
  const Gtk::Window* shown = window();
  const Gtk::Widget* focus = shown ? shown->get_focus() : nullptr;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    if (inside(focus, stops[i].area)) return static_cast<int>(i);
  }
  return -1;
}

bool VLMComposerViewController::move_focus(bool forward) {
  const std::vector<FocusStop> stops = focus_stops();
  const int at = focused_stop(stops);
  if (at < 0) return false;
  const int next = forward ? at + 1 : at - 1;
  // From the body on, and before the sender, the keys keep their own meaning.
  if (next < 0 || next >= static_cast<int>(stops.size())) return false;
  stops[static_cast<std::size_t>(next)].enter();
  return true;
}
