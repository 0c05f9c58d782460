// The "About Nova" window: the program's name, its version and build number from the build
// settings, its licence and the icon of its desktop entry. One at a time: asked again while it is
// open, the same window comes forward. Main thread only.
#pragma once

namespace Gtk {
class AboutDialog;
class Window;
}  // namespace Gtk

#include "BuildSettings.h"

namespace VLMAboutDialog {

// The icon the desktop entry names (the application id, installed in the hicolor theme), shown
// as the dialog's logo.
inline constexpr const char* icon_name = nova::build::app_id;

// Shows the dialog, transient for `parent` (none: a window of its own); the dialog shown.
Gtk::AboutDialog& show(Gtk::Window* parent);

}  // namespace VLMAboutDialog
