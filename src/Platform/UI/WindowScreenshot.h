// A picture of a window as the X server shows it (web views are drawn by their own process, so
// only the screen has the whole picture), through ImageMagick's import. False when the window
// is not on an X11 display or the picture could not be written.
#pragma once

#include <filesystem>

namespace Gtk {
class Window;
}

namespace nova::ui {

bool save_window_screenshot(Gtk::Window& window, const std::filesystem::path& file);

}  // namespace nova::ui
