/*
 * Adds CSS to the default display and remembers each text, so that repeated calls do not pile up
 * providers.
 */
#include "Platform/UI/DisplayCss.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <set>

namespace nova::ui {

void install_display_css(const std::string& css, int priority) {
  static std::set<std::string> installed;
  // The text alone is the key: the same rules at another priority are not added again.
  if (installed.count(css)) return;
  auto display = Gdk::Display::get_default();
  if (!display) return;
  installed.insert(css);
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  Gtk::StyleContext::add_provider_for_display(display, provider, priority);
}

}  // namespace nova::ui
