// What the single-key shortcuts ask the main window's content: whether the keyboard focus of the
// active window lies in the main view (the sidebar, the list, the viewer and their parts). Another
// window being active (a composer, the preferences) answers false. Main thread only.
#pragma once

class VLMMainViewFocusProtocol {
 public:
  virtual ~VLMMainViewFocusProtocol() = default;
  virtual bool focus_in_main_view() = 0;
};
