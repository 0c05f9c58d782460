/*
 * Shows one file at a time in a window that is made at the first show and then reused. Each show
 * stores `url`, and `reload` swaps the old preview widget in the content box for a new one. A
 * capture-phase key controller offers each key to the delegate first, and Escape closes the window
 * only when the delegate leaves it.
 */
#include "Viewer/QuickLook/VLMQuickLookController.h"

#include "Core/Logging/VLMLog.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/window.h>

namespace fs = std::filesystem;

VLMQuickLookController::VLMQuickLookController() = default;

VLMQuickLookController::~VLMQuickLookController() {
  // The view belongs to the base controller, which outlives `panel_`, so it is taken out before
  // the window is destroyed.
  if (panel_) panel_->unset_child();
}

void VLMQuickLookController::load_view() {
  auto box = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL);
  box->set_expand(true);
  // A plain pointer for `reload`, taken before ownership of the box moves to `set_view`.
  content_ = box.get();
  set_view(std::move(box));
}

void VLMQuickLookController::make_panel() {
  panel_ = std::make_unique<Gtk::Window>();
  const VLMSize size = *preferred_content_size();
  panel_->set_default_size(static_cast<int>(size.width), static_cast<int>(size.height));
  // Closing only hides the window, so the next show finds it again and `get_visible` tells whether
  // it is up.
  panel_->set_hide_on_close(true);
  panel_->set_child(view());

  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint keycode, Gdk::ModifierType state) {
        if (handle_event({keyval, keycode, static_cast<unsigned>(state)})) return true;
        if (keyval == GDK_KEY_Escape) {
          panel_->close();
          return true;
        }
        return false;
      },
      false);
  panel_->add_controller(keys);
}

void VLMQuickLookController::show_quick_look(const fs::path& file) {
  url = file;
  if (!panel_) make_panel();
  if (panel_->get_visible()) {
    reload();
    panel_->present();
    return;
  }
  reload();
  panel_->present();
  view().grab_focus();
}

void VLMQuickLookController::show_quick_look(const std::vector<fs::path>& files, std::size_t index) {
  if (index >= files.size()) {
    log_warn("quick look index " + std::to_string(index) + " of " + std::to_string(files.size()) + " files");
    return;
  }
  show_quick_look(files[index]);
}

std::optional<fs::path> VLMQuickLookController::preview_item_at(std::size_t) const { return url; }

bool VLMQuickLookController::handle_event(const VLMQuickLookKeyEvent& event) {
  auto delegate = quick_look_delegatex.lock();
  return delegate && delegate->preview_panel_handle_event(event);
}

void VLMQuickLookController::reload() {
  view();  // loads the content box
  // The box has to let go of the old widget before `shown_` destroys it.
  if (shown_) content_->remove(*shown_);
  shown_.reset();
  if (!url) return;
  VLMQuickLookPreview preview = VLMQuickLookPreview::make(*url);
  shown_ = std::move(preview.widget);
  shown_kind_ = preview.kind;
  // `make` falls back to a notice label when no preview can be built, so there is a widget to
  // append here.
  content_->append(*shown_);
  panel_->set_title(url->filename().string());
}
