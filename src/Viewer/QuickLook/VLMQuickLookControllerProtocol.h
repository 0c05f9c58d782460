// What the preview window asks of the one who steps it through files: whether it handles a key
// pressed in the window. The window asks before any widget of it sees the key.
#pragma once

// A key pressed in the preview window: its key value (GDK_KEY_…), hardware key code and the
// modifiers held (GdkModifierType bits).
struct VLMQuickLookKeyEvent {
  unsigned keyval = 0;
  unsigned keycode = 0;
  unsigned modifiers = 0;
};

class VLMQuickLookControllerProtocol {
 public:
  virtual ~VLMQuickLookControllerProtocol() = default;
  // True when the key was handled; the window then does nothing more with it.
  virtual bool preview_panel_handle_event(const VLMQuickLookKeyEvent& event) = 0;
};
