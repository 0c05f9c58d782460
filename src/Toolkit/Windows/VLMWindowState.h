// The saved size of a window under a user-defaults key. The size is kept as the frame text
// "{{0, 0}, {width, height}}" (GTK 4 neither reads nor places a window's position, so the origin
// is always 0, 0), and whether the window is maximised as a flag under the key + "_maximized".
// Both are written on every change of size or maximised state, and only when they differ from
// what is stored; observing stops when the window closes. Main thread only.
#pragma once

#include "Platform/UI/WeakWindow.h"
#include "Toolkit/Helpers/VLMGeometry.h"

#include <optional>
#include <sigc++/connection.h>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

class VLMWindowState {
 public:
  VLMWindowState(Gtk::Window& window, std::string pref_window_frame);
  ~VLMWindowState();
  VLMWindowState(const VLMWindowState&) = delete;
  VLMWindowState& operator=(const VLMWindowState&) = delete;

  // Observes the window's size, maximised state and closing.
  void start();
  void stop();
  // Writes the window's size (unless it is maximised) and its maximised state.
  void save_frame();

  const std::string& pref_window_frame() const { return pref_window_frame_; }

  // The text stored under the key, or the empty text.
  static std::string stored_frame_text(const std::string& key);
  // The stored frame when the key has one with a positive size, else `size` at origin 0, 0.
  static VLMRect frame_for(const std::string& key, VLMSize size);
  static bool stored_maximized(const std::string& key);
  static std::string maximized_key(const std::string& key) { return key + "_maximized"; }

  // "{{0, 0}, {800, 600}}" and back; the reading answers nothing for a text that is not such a
  // rectangle or whose size is not positive.
  static std::string frame_text(VLMRect frame);
  static std::optional<VLMRect> frame_from_text(const std::string& text);

 private:
  nova::ui::WeakWindow window_;
  std::string pref_window_frame_;
  std::vector<sigc::connection> observers_;
};
