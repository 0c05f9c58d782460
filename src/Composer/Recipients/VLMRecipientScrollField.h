// The scroll view of a header row's content field: vertical scrolling only, its scroller shown
// only while scrolling, no border or background. It places the popovers hung on it (the
// suggestions) whenever it is placed itself.
#pragma once

#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>

class VLMRecipientScrollField : public Gtk::ScrolledWindow {
 public:
  VLMRecipientScrollField();

  // Its width changed (told on a later turn of the main queue).
  std::function<void()> on_width_changed;

 protected:
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  int last_width_ = -1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
