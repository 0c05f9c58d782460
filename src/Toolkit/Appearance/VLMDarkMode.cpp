/*
 * Keeps one dark flag in step with a colour-scheme source. Reports of change come from the
 * source's own handler and, for the desktop's source, from a watch on GTK's theme; both end in
 * appearance_changed, which asks the source again instead of trusting the report. The source is
 * built by the first call that needs an answer, so start also sets up the following of later
 * changes.
 */
#include "Toolkit/Appearance/VLMDarkMode.h"

#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMDarkModeActive.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/System/ColorSchemeSource.h"
#include "Platform/UI/DesktopAppearance.h"
#include "Toolkit/Layer/OVLAppearance.h"

namespace {

constexpr const char* dark_mode_changed_noty = "dark_mode_changed_noty";

}  // namespace

struct VLMDarkMode::Watches {
  // GTK's theme, followed while the desktop's source falls back to it.
  std::unique_ptr<nova::ui::AppearanceWatch> theme;
};

VLMDarkMode& VLMDarkMode::shared() {
  // Never deleted, so handlers that hold `this` stay valid until the process ends.
  static VLMDarkMode* instance = new VLMDarkMode();
  return *instance;
}

VLMDarkMode::VLMDarkMode() : watches_(std::make_unique<Watches>()) {
  nova::ui::set_desktop_appearance_answer([] { return VLMDarkMode::dark_flag(); });
  OVLAppearance::set_current_provider([] { return VLMDarkMode::dark_flag(); });
}

VLMDarkMode::~VLMDarkMode() = default;

bool VLMDarkMode::dark_flag() { return dark_mode_active(); }

nova::system::ColorSchemeSource& VLMDarkMode::source() {
  if (!source_) {
    // GTK's prefer-dark setting is ours to write from now on: read it once, before any write.
    const bool prefers_dark_at_start = nova::ui::gtk_theme_is_dark();
    // The start-up value is captured as a copy while the theme's name is read afresh on each call.
    // Reading the prefer-dark setting live would hand back what start or appearance_changed last
    // wrote.
    source_ = nova::system::make_desktop_color_scheme_source(
        [prefers_dark_at_start] { return prefers_dark_at_start || nova::ui::gtk_theme_name_is_dark(); });
    watches_->theme = nova::ui::watch_desktop_appearance([this] { appearance_changed(); });
    follow_source();
  }
  return *source_;
}

void VLMDarkMode::set_source(std::unique_ptr<nova::system::ColorSchemeSource> source) {
  // The theme watch serves only the desktop's source. After a null source, the next source() call
  // builds both again.
  watches_->theme.reset();
  source_ = std::move(source);
  if (source_) follow_source();
}

void VLMDarkMode::follow_source() {
  source_->set_changed_handler([this] { appearance_changed(); });
}

bool VLMDarkMode::appearance_is_dark() { return source().is_dark(); }

void VLMDarkMode::set_flags(bool dark) {
  darkmode = dark;
  set_dark_mode_active(dark);
}

void VLMDarkMode::start() {
  set_flags(appearance_is_dark());
  nova::ui::set_gtk_prefers_dark(darkmode);
}

void VLMDarkMode::appearance_changed() {
  const bool dark = appearance_is_dark();
  // Two watches may report one change: the second finds `darkmode` already equal and stops here.
  // The same holds for a report set off by the GTK write below, because set_flags has run by then.
  if (dark == darkmode) return;
  set_flags(dark);
  log_verbose(std::string("darkmode changed ") + (dark ? "true" : "false"));
  nova::NotificationCenter::default_center().post(dark_mode_changed_noty);
  nova::ui::set_gtk_prefers_dark(dark);
}
