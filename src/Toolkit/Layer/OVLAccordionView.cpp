#include "Toolkit/Layer/OVLAccordionView.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Layer/Animation.h"
#include "Platform/Layer/Autoresizing.h"
#include "Platform/Layer/Transaction.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"
#include "Toolkit/Layer/OVLViewControllerView.h"
#include "Toolkit/Table/OVLTableView.h"

namespace {

constexpr double accordion_scale_without_window = 2.0;
constexpr const char* expand_group_key = "expand_group";

using nova::layer::ScopedTransaction;

void set_frame_at_once(nova::layer::Layer& layer, const nova::layer::Rect& frame) {
  ScopedTransaction nested(true);
  layer.set_frame(frame);
}

}  // namespace

std::string OVLAccordionElementWrapper::description() const {
  return "OVLAccordionElementWrapper " + (element ? element->description() : std::string());
}

void OVLAccordionView::setup_layer() {
  OVLView::setup_layer();
  setup_scroll_view();
}

void OVLAccordionView::setup_scroll_view() {
  disable_implicit_animations();
  scroll_view->set_name("accordion_scroll_view");
  scroll_view->set_frame(bounds());
  scroll_view->knob_visibility = ::knob_visibility::vertical;
  scroll_view->document->set_autoresizing_mask(nova::layer::autoresize_width);
  scroll_view->update_knob_visibility();
  scroll_view->scroll_delegatex = std::static_pointer_cast<OVLAccordionView>(shared_from_this());
  add_sub_view(scroll_view);
  fill_superlayer(*scroll_view);
}

double OVLAccordionView::oversize_group_height(const OVLAccordionElementWrapper& wrapper) const {
  if (!wrapper.expanded_accorddion) return header_height;
  const auto& table = wrapper.element->table_view;
  return (table ? table->table_height : 0) + header_height;
}

void OVLAccordionView::update_content_size() {
  ScopedTransaction transaction(true);
  const double groups = static_cast<double>(element_wrappers.size());
  oversize = minimum_open_height + header_height * groups > frame().height();
  nova::layer::Size size = bounds().size;
  if (oversize) {
    double height = 0;
    for (const auto& wrapper : element_wrappers) height += oversize_group_height(*wrapper);
    size = {bounds().width(), height};
  }
  scroll_view->content_size = size;
  scroll_view->document->set_frame({0, 0, size.width, size.height});
  scroll_view->update_knob_visibility();
}

void OVLAccordionView::remove_elements() {
  for (const auto& wrapper : element_wrappers) {
    auto root = wrapper->element->accordion_root();
    if (!root) continue;
    root->nsview.reset();
    root->set_contents_scale(accordion_scale_without_window);
    root->refresh_dark_mode();
    root->remove_from_superlayer();
  }
  element_wrappers.clear();
}

void OVLAccordionView::reload_elements() {
  expanded_index = -1;
  remove_elements();
  auto delegate = accordion_delegatex.lock();
  if (!delegate) return;
  int index = 0;
  for (const auto& element : delegate->accordion_elements()) {
    if (!element) continue;
    auto wrapper = std::make_shared<OVLAccordionElementWrapper>(element);
    element->wrapper_delegatex = wrapper;
    element_wrappers.push_back(wrapper);
    if (auto root = element->accordion_root()) {
      root->disable_implicit_animations();
      root->set_frame({0, header_height * index, bounds().width(), header_height});
      scroll_view->document->add_sub_view(root);
    }
    attach_element(*element);
    if (expanded_index == -1 && delegate->accordion_should_expand(*element)) expanded_index = index;
    ++index;
  }
  if (expanded_index == -1) expanded_index = 0;
  update_content_size();
  manage_expand(expanded_index, false, true);
  if (!registered_bound_listener) observe_bounds();
}

void OVLAccordionView::attach_element(OVLAccordionElementProtocol& element) {
  element.event_delegatex = std::static_pointer_cast<OVLAccordionView>(shared_from_this());
  auto root = element.accordion_root();
  const nova::layer::Rect root_bounds = root ? root->bounds() : nova::layer::Rect{};
  if (auto& header = element.button) {
    header->set_frame({0, 0, root_bounds.width(), header_height});
    match_superlayer_width(*header);
    pin_min_y_to_superlayer(*header, std::nullopt, 0);
    pin_min_x_to_superlayer(*header, 0);
    match_superlayer_height_scaled(*header, header_height, 0);
  }
  if (auto& table = element.table_view) {
    table->set_frame({0, header_height, root_bounds.width(), root_bounds.height() - header_height});
    table->reload_data();
  }
  element.select_current_folder();
}

void OVLAccordionView::manage_expand(int index, bool immediately, bool upward) {
  const int groups = static_cast<int>(element_wrappers.size());
  if (index < 0 || index >= groups) {
    log_warn("manage_expand accordion out of index " + std::to_string(index) + " elements " + std::to_string(groups));
    return;
  }
  auto& opened = *element_wrappers[static_cast<std::size_t>(index)];
  if (opened.expanded_accorddion && !immediately) return;
  for (const auto& wrapper : element_wrappers) wrapper->expanded_accorddion = wrapper.get() == &opened;
  update_content_size();

  const double width = bounds().width();
  nova::layer::Transaction::begin();
  nova::layer::Transaction::set_disable_actions(immediately);
  nova::layer::Transaction::set_completion_block([] {});
  double y = 0;
  for (int i = 0; i < index; ++i) {
    auto& above = *element_wrappers[static_cast<std::size_t>(i)];
    above.expanded_accorddion = false;
    if (auto root = above.element->accordion_root()) set_frame_at_once(*root, {0, y, width, header_height});
    y += header_height;
  }
  double height = oversize_group_height(opened);
  if (oversize) {
    if (auto point = scroll_view->clamped_scroll_point(0, y)) {
      ScopedTransaction nested(true);
      scroll_view->set_scroll_origin(scroll_source::code, false, point->x, point->y);
      scroll_view->update_knobs();
    }
  } else {
    height = frame().height() - header_height * (groups - 1);
  }
  opened.element->set_expanded(upward, !immediately, 0, y, width, height, animation_time);
  if (auto root = opened.element->accordion_root()) {
    if (immediately) {
      set_frame_at_once(*root, {0, y, width, height});
    } else {
      animate_group(*root, y + height / 2, width, height);
    }
  }
  double bottom = 0;
  if (auto root = opened.element->accordion_root()) {
    if (auto* document = root->superlayer()) bottom = document->frame().height();
  }
  for (int i = groups - 1; i > index; --i) {
    auto& below = *element_wrappers[static_cast<std::size_t>(i)];
    bottom -= header_height;
    if (auto root = below.element->accordion_root()) set_frame_at_once(*root, {0, bottom, width, header_height});
  }
  nova::layer::Transaction::commit();
}

void OVLAccordionView::animate_group(OVLView& layer, double centre_y, double width, double height) {
  const auto timing = nova::layer::TimingFunction::ease_in_ease_out;
  nova::layer::BasicAnimation move;
  move.key_path = "position.y";
  move.from = layer.position().y;
  move.to = centre_y;
  move.timing = timing;
  nova::layer::BasicAnimation resize;
  resize.key_path = "bounds";
  resize.from = layer.bounds();
  resize.to = nova::layer::Rect{0, 0, width, height};
  resize.timing = timing;
  nova::layer::AnimationGroup group;
  group.duration = animation_time;
  group.animations = {move, resize};
  layer.set_position({layer.position().x, centre_y});
  layer.set_bounds({0, 0, width, height});
  layer.add_animation(group, expand_group_key);
}

void OVLAccordionView::expand_element(OVLAccordionElementProtocol& element) {
  for (std::size_t i = 0; i < element_wrappers.size(); ++i) {
    if (element_wrappers[i]->element.get() != &element) continue;
    const int previous = expanded_index;
    expanded_index = static_cast<int>(i);
    manage_expand(expanded_index, false, expanded_index < previous);
    return;
  }
  log_warn("cannt find wrapper for " + element.description());
}

void OVLAccordionView::bounds_changed() {
  ScopedTransaction transaction(true);
  manage_expand(expanded_index, true, true);
}
