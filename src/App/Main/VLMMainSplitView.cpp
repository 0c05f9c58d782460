/*
 * Lays out three panes and two separators in a custom GTK widget. set_pane parents widgets that
 * belong to others, measure_vfunc reports a fixed width and the tallest pane's height, and
 * size_allocate_vfunc walks from left to right placing panes and dividers. The panes are held as
 * bare pointers, so each must be detached through set_pane or clear_panes before its owner
 * destroys it.
 */
#include "App/Main/VLMMainSplitView.h"

#include <gtkmm/separator.h>

#include <algorithm>
#include <cmath>

VLMMainSplitView::VLMMainSplitView(VLMPaneLimits limits) : limits_(limits) {
  set_name("VLMMainSplitView");
  // Clips a pane that was given more than its share and runs past the view's edge.
  set_overflow(Gtk::Overflow::HIDDEN);
  for (auto& divider : dividers_) {
    divider = std::make_unique<Gtk::Separator>(Gtk::Orientation::VERTICAL);
    divider->set_parent(*this);
  }
}

VLMMainSplitView::~VLMMainSplitView() {
  // GTK expects a widget to have no children left when it is finalized. The separators are
  // unparented here too, before their unique_ptrs delete them.
  clear_panes();
  for (auto& divider : dividers_) divider->unparent();
}

void VLMMainSplitView::clear_panes() {
  for (Gtk::Widget*& pane : panes_) {
    if (pane) pane->unparent();
    pane = nullptr;
  }
}

void VLMMainSplitView::set_pane(int index, Gtk::Widget& widget) {
  Gtk::Widget*& slot = panes_.at(index);
  if (slot == &widget) return;
  if (slot) slot->unparent();
  slot = &widget;
  // Keeps the children in their left-to-right order for focus and drawing.
  Gtk::Widget* before = nullptr;
  // Looks for the nearest filled pane to the right. Setting pane 0 while only pane 2 is filled
  // inserts it before pane 2; with nothing to the right, the widget goes last.
  for (int next = index + 1; next < 3 && !before; ++next) before = panes_[next];
  if (before) {
    widget.insert_before(*this, *before);
  } else {
    widget.set_parent(*this);
  }
  queue_resize();
}

// Neither dimension depends on the other, which is why measure_vfunc ignores its for_size
// argument.
Gtk::SizeRequestMode VLMMainSplitView::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void VLMMainSplitView::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                     int& minimum_baseline, int& natural_baseline) const {
  // In GTK, -1 means that there is no baseline.
  minimum_baseline = natural_baseline = -1;
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    // Rounded up so that fractional limits do not leave the panes short of their minimum.
    minimum = natural = static_cast<int>(std::ceil(limits_.min_width()));
    return;
  }
  minimum = natural = 0;
  for (Gtk::Widget* pane : panes_) {
    if (!pane) continue;
    int pane_minimum = 0, pane_natural = 0, ignored_min = -1, ignored_nat = -1;
    pane->measure(Gtk::Orientation::VERTICAL, -1, pane_minimum, pane_natural, ignored_min, ignored_nat);
    minimum = std::max(minimum, pane_minimum);
    natural = std::max(natural, pane_natural);
  }
}

void VLMMainSplitView::size_allocate_vfunc(int width, int height, int) {
  const VLMPaneWidths widths = vlm_main_pane_widths(width, limits_);
  const int divider = static_cast<int>(limits_.divider);
  // For a width of 1100 and the default limits these are 216, 380 and 502, placed at x = 0, 217
  // and 598 with the dividers at 216 and 597.
  const std::array<int, 3> pane_widths{static_cast<int>(widths.sidebar), static_cast<int>(widths.list),
                                       static_cast<int>(widths.viewer)};
  int x = 0;
  for (int i = 0; i < 3; ++i) {
    if (panes_[i]) {
      // A pane never gets less than it asks, so a placeholder's own request cannot break GTK's
      // allocation rules; the pane clips whatever it draws beyond its width.
      int pane_minimum = 0, pane_natural = 0, ignored_min = -1, ignored_nat = -1;
      panes_[i]->measure(Gtk::Orientation::HORIZONTAL, height, pane_minimum, pane_natural, ignored_min, ignored_nat);
      panes_[i]->size_allocate(Gtk::Allocation(x, 0, std::max(pane_widths[i], pane_minimum), height), -1);
    }
    // Advances by the planned width, not the one granted, so a pane that needed more overlaps its
    // neighbour instead of shifting it.
    x += pane_widths[i];
    if (i < 2) {
      int sep_minimum = 0, sep_natural = 0, ignored_min = -1, ignored_nat = -1;
      dividers_[i]->measure(Gtk::Orientation::HORIZONTAL, -1, sep_minimum, sep_natural, ignored_min, ignored_nat);
      dividers_[i]->size_allocate(Gtk::Allocation(x, 0, std::max(divider, sep_minimum), height), -1);
      x += divider;
    }
  }
}
