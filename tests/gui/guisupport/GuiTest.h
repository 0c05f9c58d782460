// What the windowed tests share: GTK set up once on the session's display, running the main
// loop until something happens, finding the windows on screen, and pictures of windows saved
// into the test artifacts.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace nova::test {

// Initialises GTK and gtkmm (once); false without a display.
bool gtk_ready();

// Runs the main loop until `done` or the timeout; returns the last value of `done`. The default
// timeouts here only catch hangs: on a loaded machine a window or web process can be slow to come.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(60));
// Runs the main loop for a while (to let a window draw).
void spin_for(std::chrono::milliseconds duration);
// Runs the main loop until the widget's frame clock has ticked `frames` times (each frame lays
// out and draws what changed before it); false when that did not happen within the timeout.
bool wait_frames(Gtk::Widget& widget, int frames,
                 std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The windows GTK has right now (shown or not).
std::vector<Gtk::Window*> toplevel_windows();
template <class T>
std::vector<T*> toplevels() {
  std::vector<T*> found;
  for (Gtk::Window* window : toplevel_windows()) {
    if (auto* typed = dynamic_cast<T*>(window)) found.push_back(typed);
  }
  return found;
}

// The file in the test artifacts folder (made when missing).
std::filesystem::path artifact(const std::string& name);
// Draws the widget as it is on screen (web views included) into a PNG; false when it could not.
bool save_png(Gtk::Widget& widget, const std::filesystem::path& file);
// Takes pictures until one has more than `variety` (see below) or the timeout passes; the last
// one stays in the file. True when the picture got there. The timeout only catches a page that
// never draws: a web process on a loaded machine can take well over ten seconds to paint.
bool save_png_when_drawn(Gtk::Widget& widget, const std::filesystem::path& file, double variety,
                         std::chrono::milliseconds timeout = std::chrono::seconds(90));
// The share of pixels of the picture that differ from its top-left pixel (0 to 1); -1 without one.
double picture_variety(const std::filesystem::path& png);

// A pixel's red, green and blue (0 to 255).
struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
// The pixels of a PNG, read once.
class Picture {
 public:
  explicit Picture(const std::filesystem::path& png);
  bool loaded() const { return width_ > 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The pixel at (x, y); black outside the picture.
  Rgb at(int x, int y) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgb> pixels_;
};

// Fires a button as a click would.
void click(Gtk::Widget& button);

}  // namespace nova::test
