// The preferences window: titled and closable, neither resizable nor minimisable; its size is
// the shown pane's. Logs "deinit " and its description at the verbose level when it goes.
#pragma once

#include <gtkmm/window.h>

#include <string>

class VLMPreferenceWindow : public Gtk::Window {
 public:
  VLMPreferenceWindow();
  ~VLMPreferenceWindow() override;

  // "<VLMPreferenceWindow: 0x...>".
  std::string description() const;
};
