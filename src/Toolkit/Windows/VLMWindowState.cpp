/*
 * Turns GTK's change signals into writes of user defaults. start connects the signals to
 * save_frame, which compares the window's present state with what the static readers find under
 * the key and writes the difference. The window is held weakly, so start and save_frame do nothing
 * once it is gone.
 */
#include "Toolkit/Windows/VLMWindowState.h"

#include "Platform/System/UserDefaults.h"

#include <gtkmm/window.h>

#include <cmath>
#include <cstdio>

VLMWindowState::VLMWindowState(Gtk::Window& window, std::string pref_window_frame)
    : window_(&window), pref_window_frame_(std::move(pref_window_frame)) {}

// The connected handlers hold a bare this, so they must be cut before the object goes.
VLMWindowState::~VLMWindowState() { stop(); }

void VLMWindowState::start() {
  Gtk::Window* window = window_.get();
  // A second start while observing does nothing; otherwise each signal would be connected twice.
  // After stop the list is empty and start works again.
  if (!window || !observers_.empty()) return;
  auto save = [this] { save_frame(); };
  observers_.push_back(window->property_default_width().signal_changed().connect(save));
  observers_.push_back(window->property_default_height().signal_changed().connect(save));
  observers_.push_back(window->property_maximized().signal_changed().connect(save));
  observers_.push_back(window->signal_close_request().connect(
      [this] {
        // Size changes while the window is being torn down are no longer stored. Returning false
        // lets the close go on.
        stop();
        return false;
      },
      false));
}

void VLMWindowState::stop() {
  for (auto& observer : observers_) observer.disconnect();
  observers_.clear();
}

void VLMWindowState::save_frame() {
  Gtk::Window* window = window_.get();
  if (!window) return;
  auto& defaults = nova::UserDefaults::standard();
  bool changed = false;
  const bool maximized = window->is_maximized();
  if (maximized != stored_maximized(pref_window_frame_)) {
    defaults.set_bool(maximized_key(pref_window_frame_), maximized);
    changed = true;
  }
  // A maximised window keeps the size it goes back to.
  if (!maximized) {
    int width = 0, height = 0;
    window->get_default_size(width, height);
    // A side that was never set is not positive, and then the stored frame stays as it is.
    if (width > 0 && height > 0) {
      const std::string text = frame_text({0, 0, static_cast<double>(width), static_cast<double>(height)});
      if (text != stored_frame_text(pref_window_frame_)) {
        defaults.set_string(pref_window_frame_, text);
        changed = true;
      }
    }
  }
  if (changed) defaults.synchronize();
}

std::string VLMWindowState::stored_frame_text(const std::string& key) {
  if (key.empty()) return {};
  return nova::UserDefaults::standard().string_for_key(key).value_or("");
}

VLMRect VLMWindowState::frame_for(const std::string& key, VLMSize size) {
  if (auto stored = frame_from_text(stored_frame_text(key))) return *stored;
  return {0, 0, size.width, size.height};
}

bool VLMWindowState::stored_maximized(const std::string& key) {
  return !key.empty() && nova::UserDefaults::standard().bool_for_key(maximized_key(key));
}

std::string VLMWindowState::frame_text(VLMRect frame) {
  auto number = [](double value) {
    // %g writes whole sizes without decimals, so 800.0 becomes "800"; it keeps six significant
    // digits.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return std::string(text);
  };
  return "{{" + number(frame.x) + ", " + number(frame.y) + "}, {" + number(frame.width) + ", " +
         number(frame.height) + "}}";
}

std::optional<VLMRect> VLMWindowState::frame_from_text(const std::string& text) {
  VLMRect frame;
  int used = -1;
  // %n stores the number of characters read and does not count towards the 4. "{{0, 0}, {800,
  // 600}}" gives used 20, equal to its length; with one more letter at the end the length is 21
  // and the text is refused. If the closing braces are missing, the four numbers are still read
  // but used stays -1.
  if (std::sscanf(text.c_str(), " {{ %lf , %lf } , { %lf , %lf }} %n", &frame.x, &frame.y, &frame.width,
                  &frame.height, &used) != 4 ||
      used != static_cast<int>(text.size())) {
    return std::nullopt;
  }
  for (double value : {frame.x, frame.y, frame.width, frame.height}) {
    // %lf also accepts "inf" and "nan", and a nan would slip through the size test below, since
    // nan < 1 is false.
    if (!std::isfinite(value)) return std::nullopt;
  }
  if (frame.width < 1 || frame.height < 1) return std::nullopt;
  return frame;
}
