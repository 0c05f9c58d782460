/*
 * Reports a fixed size to the parent's layout and fits one optional child into the area that comes
 * back. Measuring ignores the child; only allocation asks for its minimum, and hidden overflow
 * cuts what sticks out.
 */
#include "App/Main/VLMToolbarItemView.h"

VLMToolbarItemView::VLMToolbarItemView(int width, int height, Gtk::Widget* content)
    : width_(width), height_(height), content_(content) {
  set_overflow(Gtk::Overflow::HIDDEN);
  set_valign(Gtk::Align::CENTER);
  if (content_) content_->set_parent(*this);
}

std::unique_ptr<VLMToolbarItemView> VLMToolbarItemView::blank(int width, int height) {
  auto item = std::make_unique<VLMToolbarItemView>(width, height, nullptr);
  item->gives_way_ = true;
  return item;
}

VLMToolbarItemView::~VLMToolbarItemView() {
  // The child was attached with set_parent, so it must be detached here; the caller has to keep it
  // alive until then.
  if (content_) content_->unparent();
}

Gtk::SizeRequestMode VLMToolbarItemView::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void VLMToolbarItemView::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                       int& minimum_baseline, int& natural_baseline) const {
  minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? width_ : height_;
  // A blank 40 wide reports minimum 0 and natural 40; its height stays fixed.
  if (gives_way_ && orientation == Gtk::Orientation::HORIZONTAL) minimum = 0;
  minimum_baseline = natural_baseline = -1;
}

void VLMToolbarItemView::size_allocate_vfunc(int width, int height, int) {
  if (!content_) return;
  // The content gets the item's area, or what it cannot do without (then clipped).
  int min_width = 0, nat_width = 0, min_height = 0, nat_height = 0, ignored_min = -1, ignored_nat = -1;
  content_->measure(Gtk::Orientation::HORIZONTAL, -1, min_width, nat_width, ignored_min, ignored_nat);
  content_->measure(Gtk::Orientation::VERTICAL, -1, min_height, nat_height, ignored_min, ignored_nat);
  const int content_width = std::max(width, min_width);
  const int content_height = std::max(height, min_height);
  // In an item 28 high, content needing 34 is placed at y = -3 and loses 3 above and below; extra
  // width sticks out on the right only.
  content_->size_allocate(Gtk::Allocation(0, (height - content_height) / 2, content_width, content_height), -1);
}
