// The "About Nova" window: the program's name, its version and build number from the build
// settings, its licence and the icon of its desktop entry. One at a time: asked again while it is
// open, the same window comes forward. Main thread only.
#pragma once

namespace Gtk {
class AboutDialog;
class Window;
}  // namespace Gtk

namespace VLMAboutDialog {

// The icon the desktop entry names, shown as the dialog's logo.
inline constexpr const char* icon_name = "internet-mail";

// Shows the dialog, transient for `parent` (none: a window of its own); the dialog shown.
Gtk::AboutDialog& show(Gtk::Window* parent);

}  // namespace VLMAboutDialog
