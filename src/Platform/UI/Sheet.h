// Sheets: a window shown over another as its modal child. It stays above its parent, blocks
// input to it, closes with it, and Escape cancels it (closes it).
#pragma once

namespace Gtk {
class Window;
}

namespace nova::ui {

void present_as_sheet(Gtk::Window& sheet, Gtk::Window& parent);

// True when `window` is shown as a sheet of `parent`.
bool is_sheet_of(const Gtk::Window& window, const Gtk::Window& parent);

}  // namespace nova::ui
