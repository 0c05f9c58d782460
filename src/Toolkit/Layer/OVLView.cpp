/*
 * Hands the host down a tree of layers and keeps each layer's contents scale and dark-mode flag in
 * step with it. Adding a view first gives it the parent's host, then lets its descendants take
 * that host and refresh, then refreshes the view itself, and only then inserts it. Bounds changes
 * come back through an observer that lives as long as the view.
 */
#include "Toolkit/Layer/OVLView.h"

#include "Platform/Layer/Host.h"
#include "Platform/Layer/PropertyKeys.h"
#include "Toolkit/Layer/OVLAppearance.h"

namespace {

constexpr double scale_without_window = 2.0;

// The direct sublayers when every one of them is an OVLView; none otherwise.
std::vector<std::shared_ptr<OVLView>> direct_sub_views(const nova::layer::Layer& layer) {
  std::vector<std::shared_ptr<OVLView>> views;
  for (const auto& sublayer : layer.sublayers()) {
    auto view = std::dynamic_pointer_cast<OVLView>(sublayer);
    if (!view) return {};
    views.push_back(std::move(view));
  }
  return views;
}

}  // namespace

OVLView::~OVLView() {
  // The observer's callback holds a bare this, so it must be gone before the layer is.
  if (registered_bound_listener) {
    remove_observer(bounds_observer_);
    registered_bound_listener = false;
  }
}

void OVLView::setup_layer() {
  set_masks_to_bounds(true);
  set_contents_scale(scale_without_window);
}

void OVLView::disable_implicit_animations() {
  namespace keys = nova::layer::keys;
  disable_implicit_animation = true;
  remove_all_animations();
  set_null_actions({std::string(keys::on_order_in), std::string(keys::on_order_out), std::string(keys::sublayers),
                    std::string(keys::contents), std::string(keys::bounds)});
}

void OVLView::refresh_dark_mode() {
  // The flag is set before the hook so that overrides read the new value; the hook runs even when
  // the value stayed the same.
  dark_mode = is_dark_mode();
  dark_mode_changed();
}

bool OVLView::is_dark_mode() const {
  if (auto host = nsview.lock()) return host->dark_appearance();
  return OVLAppearance::current_is_dark();
}

std::vector<std::shared_ptr<OVLView>> OVLView::sub_views() {
  std::vector<std::shared_ptr<OVLView>> all;
  for (auto& child : direct_sub_views(*this)) {
    // Collected before child is moved from, which leaves it empty. With sublayers a and b, and c
    // inside a, the result is a, c, b.
    auto below = child->sub_views();
    all.push_back(std::move(child));
    all.insert(all.end(), below.begin(), below.end());
  }
  return all;
}

void OVLView::set_nsview_recursively(const std::shared_ptr<nova::layer::Host>& host) {
  if (!host) return;
  for (auto& child : direct_sub_views(*this)) {
    child->nsview = host;
    child->set_nsview_recursively(child->nsview.lock());
    child->update_backing();
  }
}

void OVLView::update_backing() {
  auto host = nsview.lock();
  auto scale = host ? host->window_scale() : std::nullopt;
  set_contents_scale(scale.value_or(scale_without_window));
  dark_mode = is_dark_mode();
  dark_mode_changed();
}

void OVLView::join_tree(const std::shared_ptr<OVLView>& child) {
  // The host must be set first, because update_backing reads both the scale and the appearance
  // from it.
  child->nsview = nsview;
  child->set_nsview_recursively(child->nsview.lock());
  child->update_backing();
}

void OVLView::add_sub_view(const std::shared_ptr<OVLView>& child) {
  if (!child) return;
  join_tree(child);
  add_sublayer(child);
}

void OVLView::add_sub_view_at_back(const std::shared_ptr<OVLView>& child) {
  if (!child) return;
  join_tree(child);
  insert_sublayer(child, 0);
}

OVLView::ActionAnswer OVLView::delegate_action_for_key(std::string_view) const {
  // The key is ignored, so the null action covers every property, not just those listed in
  // disable_implicit_animations.
  auto host = nsview.lock();
  if (host && host->in_live_resize()) return ActionAnswer::null_action;
  if (disable_implicit_animation) return ActionAnswer::null_action;
  return ActionAnswer::no_answer;
}

void OVLView::observe_bounds() {
  // A second registration would overwrite bounds_observer_, and the destructor could then no
  // longer remove the first one.
  if (registered_bound_listener) return;
  registered_bound_listener = true;
  bounds_observer_ = add_observer(std::string(nova::layer::keys::bounds), [this](std::string_view key) {
    if (key == nova::layer::keys::bounds) bounds_changed();
  });
}
