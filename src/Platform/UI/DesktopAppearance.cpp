/*
 * Decides between light and dark from one installed callback or, without it, from two GTK
 * settings: the prefer-dark flag and the theme name. A watch listens to those two settings only,
 * so a change in what the installed callback answers does not reach it by itself.
 */
#include "Platform/UI/DesktopAppearance.h"

#include <gtkmm/settings.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace nova::ui {

namespace {

class SettingsWatch final : public AppearanceWatch {
 public:
  std::vector<sigc::connection> connections;
  // The connections do not end with their handles, so dropping the watch has to disconnect them.
  ~SettingsWatch() override {
    for (auto& connection : connections) connection.disconnect();
  }
};

std::function<bool()>& installed_answer() {
  static std::function<bool()> answer;
  return answer;
}

}  // namespace

bool desktop_is_dark() {
  if (installed_answer()) return installed_answer()();
  return gtk_theme_is_dark();
}

void set_desktop_appearance_answer(std::function<bool()> answer) { installed_answer() = std::move(answer); }

bool gtk_theme_is_dark() {
  auto settings = Gtk::Settings::get_default();
  if (!settings) return false;
  return settings->property_gtk_application_prefer_dark_theme().get_value() || gtk_theme_name_is_dark();
}

void set_gtk_prefers_dark(bool dark) {
  auto settings = Gtk::Settings::get_default();
  // An equal value is not written again, so the watchers hear no change where there is none.
  if (!settings || settings->property_gtk_application_prefer_dark_theme().get_value() == dark) return;
  settings->property_gtk_application_prefer_dark_theme().set_value(dark);
}

bool gtk_theme_name_is_dark() {
  auto settings = Gtk::Settings::get_default();
  if (!settings) return false;
  std::string theme = settings->property_gtk_theme_name().get_value();
  // Lower case makes the suffix test ignore case: "Adwaita-Dark" becomes "adwaita-dark" and counts
  // as dark.
  std::transform(theme.begin(), theme.end(), theme.begin(), [](unsigned char c) { return std::tolower(c); });
  return theme.size() >= 5 && (theme.ends_with("-dark") || theme.ends_with(":dark"));
}

std::unique_ptr<AppearanceWatch> watch_desktop_appearance(std::function<void()> changed) {
  auto watch = std::make_unique<SettingsWatch>();
  // Without settings the caller still gets a watch, one with no connections, and not null.
  if (auto settings = Gtk::Settings::get_default()) {
    watch->connections.push_back(
        settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(changed));
    watch->connections.push_back(settings->property_gtk_theme_name().signal_changed().connect(changed));
  }
  return watch;
}

}  // namespace nova::ui
