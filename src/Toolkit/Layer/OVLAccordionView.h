// Groups stacked vertically, each with a 36-point header, exactly one of them open. When there is
// room the open group fills the height the other headers leave; when 200 points plus 36 per group
// do not fit, the content grows taller than the view and scrolls, and the open group is as tall
// as its table plus its header. Opening a group closes the others and animates the open group
// into place ("expand_group", 0.3 s); a change of the accordion's bounds lays every group out
// again at once. Make it with OVLView::make. Main thread only.
#pragma once

#include "Toolkit/Layer/OVLAccordionProtocols.h"
#include "Toolkit/Layer/OVLScrollView.h"
#include "Toolkit/Layer/OVLScrollViewProtocol.h"
#include "Toolkit/Layer/OVLView.h"

#include <memory>
#include <string>
#include <vector>

class OVLAccordionElementWrapper : public OVLAccordionElementWrapperProtocol {
 public:
  explicit OVLAccordionElementWrapper(std::shared_ptr<OVLAccordionElementProtocol> element)
      : element(std::move(element)) {}
  std::shared_ptr<OVLAccordionElementProtocol> element;
  bool expanded_accorddion = false;
  // "OVLAccordionElementWrapper " and the element's description.
  std::string description() const override;
};

class OVLAccordionView : public OVLView,
                         public OVLScrollViewProtocol,
                         public OVLAccordionElementEventProtocol {
 public:
  static constexpr double header_height = 36;
  // The height kept free beside the headers before the content scrolls.
  static constexpr double minimum_open_height = 200;

  bool oversize = false;
  std::weak_ptr<OVLAccordionViewProtocol> accordion_delegatex;
  std::shared_ptr<OVLScrollView> scroll_view = OVLView::make<OVLScrollView>();
  std::vector<std::shared_ptr<OVLAccordionElementWrapper>> element_wrappers;
  // −1 while none is chosen.
  int expanded_index = -1;
  double animation_time = 0.3;

  // The base set-up, then setup_scroll_view.
  void setup_layer() override;
  // No implicit animations; the scroll view ("accordion_scroll_view", vertical knob, document as
  // wide as it) fills the accordion.
  virtual void setup_scroll_view();
  // oversize, the scroll view's content size and its document's frame.
  virtual void update_content_size();
  // Every element's root layer leaves the tree; no wrappers left.
  virtual void remove_elements();
  // The groups again from the delegate, the chosen one (else the first) opened.
  virtual void reload_elements();
  // Opens the group at `index`; immediately lays out without animation (and also when it is
  // already open).
  virtual void manage_expand(int index, bool immediately, bool upward);
  // Header and table placed in the element's root, its event link set, its row selected.
  virtual void attach_element(OVLAccordionElementProtocol& element);
  // Moves the layer to centre y and resizes it to width × height in the "expand_group" animation.
  virtual void animate_group(OVLView& layer, double centre_y, double width, double height);

  void expand_element(OVLAccordionElementProtocol& element) override;
  // Lays every group out again at once, the same group open.
  void bounds_changed() override;

  void scroll_view_did_scroll(scroll_source, bool, double, double) override {}
  void scroll_view_pull_to_refresh() override {}
  void scroll_view_swipe_began(const OVLEvent&) override {}
  void scroll_view_swipe_changed(const OVLEvent&) override {}
  void scroll_view_swipe_ended(const OVLEvent&) override {}

 private:
  // 36 for a closed group, table_height + 36 for the open one.
  double oversize_group_height(const OVLAccordionElementWrapper& wrapper) const;
};
