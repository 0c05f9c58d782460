// Deleting a window safely. GTK 4.8 leaves the window's "compute-size" handler connected to its
// surface when the window is destroyed; a surface that lays itself out once more afterwards
// (a modal window closed just after it was shown) then calls into the freed window. Windows
// are deleted through here, which takes that handler off first.
#pragma once

namespace Gtk {
class Window;
}

namespace nova::ui {

// Hides the window (if shown), drops the surface's handlers that point at it, and deletes it. A
// wrapper whose window GTK has destroyed already is just deleted.
void delete_window(Gtk::Window* window);

}  // namespace nova::ui
