// A toolbar item of a fixed size: it asks exactly its width and height of the toolbar, whatever
// its content asks, and gives the content that whole area (the content is clipped to it). A
// blank item may give way instead: it asks its width but needs none of it, so a window narrower
// than the whole row takes the room from it before anything else.
#pragma once

#include <gtkmm/widget.h>

#include <memory>

class VLMToolbarItemView : public Gtk::Widget {
 public:
  // `content` (may be null: a blank item) stays owned by the caller.
  VLMToolbarItemView(int width, int height, Gtk::Widget* content);
  // A blank item that gives way when the toolbar is narrower than its row.
  static std::unique_ptr<VLMToolbarItemView> blank(int width, int height);
  ~VLMToolbarItemView() override;

  int item_width() const { return width_; }
  int item_height() const { return height_; }
  Gtk::Widget* content() const { return content_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  int width_;
  int height_;
  Gtk::Widget* content_;
  bool gives_way_ = false;
};
