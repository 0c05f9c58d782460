// What a composer window asks of its content when anything wants to close it.
#pragma once

class VLMComposerWindow;

class VLMComposerWindowProtocol {
 public:
  virtual ~VLMComposerWindowProtocol() = default;
  // Decides whether and how the window closes (saving, discarding or asking first); the
  // window closes only when the decision calls its close_now.
  virtual void window_should_close(VLMComposerWindow& window) = 0;
  // Tab (forward) or Shift+Tab moves the focus; true when the composer moved it itself, false
  // leaves the move to the window.
  virtual bool move_focus(bool /*forward*/) { return false; }
};
