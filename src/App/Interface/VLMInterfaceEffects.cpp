/*
 * Carries out the dispatcher's desktop effects, mostly by passing them on to platform helpers. The
 * popup menu needs two calls in order: current_event turns the window's last recorded event into a
 * point in the view, and show_menu opens a popover there. That works only for windows that
 * VLMWindowEvents watches.
 */
#include "App/Interface/VLMInterfaceEffects.h"

#include "App/Delegate/VLMAppDelegate.h"
#include "App/Interface/VLMWindowEvents.h"
#include "Contacts/Avatars/VLMIconManager.h"
#include "Platform/UI/Clipboard.h"
#include "Platform/UI/FileReveal.h"
#include "Toolkit/Errors/VLMErrorUtility.h"

#include <giomm/menumodel.h>
#include <gtkmm/popovermenu.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

void VLMInterfaceEffects::copy_text(const std::string& text) { nova::ui::copy_text(text); }

void VLMInterfaceEffects::reveal_file(const std::filesystem::path& file) { nova::ui::reveal_file(file); }

void VLMInterfaceEffects::present_error(const VLMError& error) { VLMErrorUtility::present_error(error); }

std::optional<VLMInterfacePoint> VLMInterfaceEffects::current_event(Gtk::Widget* view) {
  if (!view) return std::nullopt;
  auto* window = dynamic_cast<Gtk::Window*>(view->get_root());
  if (!window) return std::nullopt;
  const auto event = VLMWindowEvents::current(*window);
  if (!event) return std::nullopt;
  if (event->at) {
    double x = 0;
    double y = 0;
    // If the translation fails, the code falls through to the middle of the view, as for a key
    // press without a pointer: 300 by 200 gives (150, 100).
    if (window->translate_coordinates(*view, event->at->x, event->at->y, x, y)) return VLMInterfacePoint{x, y};
  }
  // A key press with the pointer away: the middle of the view.
  return VLMInterfacePoint{view->get_width() / 2.0, view->get_height() / 2.0};
}

void VLMInterfaceEffects::show_menu(const std::shared_ptr<Gio::MenuModel>& menu, Gtk::Widget* view, VLMInterfacePoint at) {
  if (!view) return;
  // The view keeps the popover until it closes; then it leaves the view (and is gone).
  auto* popover = Gtk::make_managed<Gtk::PopoverMenu>(menu);
  popover->set_parent(*view);
  popover->set_has_arrow(false);
  // A one-pixel target; the casts cut fractions off, so 12.8 becomes 12.
  popover->set_pointing_to(Gdk::Rectangle(static_cast<int>(at.x), static_cast<int>(at.y), 1, 1));
  popover->signal_closed().connect([popover] {
    // Unparenting waits for the next idle turn because GTK is still inside the popover's own
    // closed signal here, and dropping the parent destroys the managed widget.
    Glib::signal_idle().connect_once([popover] { popover->unparent(); });
  });
  popover->popup();
}

void VLMInterfaceEffects::fetch_icon(const std::string& mail, const std::string& name) {
  // The callback is empty on purpose: the result is not needed here.
  VLMIconManager::shared().get_icon(mail, name, false, true, [](VLMGetIconResultPtr) {});
}

void VLMInterfaceEffects::open_contacts_window(const std::string& /*mail*/) {
  if (auto delegate = app_delegate.lock()) delegate->open_contacts_window();
}
