#include "Toolkit/Layer/OVLScrollView.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Layer/Autoresizing.h"
#include "Platform/Layer/Transaction.h"

#include <algorithm>
#include <chrono>
#include <cmath>

using nova::layer::Point;
using nova::layer::Rect;
using nova::layer::Transaction;

namespace {

constexpr double knob_thickness = 6;
constexpr double knob_length = 40;
constexpr double knob_corner_radius = 3;
constexpr double vertical_knob_alpha = 0.4;
constexpr double horizontal_knob_alpha = 0.8;
// Points per delta unit: a wheel notch, and a trackpad's eighth of its precise pixels.
constexpr double wheel_step = 12;
constexpr double phased_step = 8;
// The pull layer's height beyond the rubber band's scale.
constexpr double pull_view_extra = 20;

double finite_or_zero(double value) { return std::isfinite(value) ? value : 0; }

bool is_phased(const OVLEvent& event) {
  return event.phase != OVLEventPhase::none || event.momentum_phase != OVLEventPhase::none;
}

std::chrono::milliseconds milliseconds(double seconds) {
  return std::chrono::milliseconds(static_cast<long long>(std::lround(seconds * 1000)));
}

}  // namespace

OVLScrollView::~OVLScrollView() {
  if (pending_end_scrolling_) pending_end_scrolling_->cancel();
}

void OVLScrollView::setup_layer() {
  OVLView::setup_layer();
  setup_layers();
}

void OVLScrollView::setup_layers() {
  disable_implicit_animations();
  for (const std::shared_ptr<OVLView>& part : {std::static_pointer_cast<OVLView>(scroller),
                                               std::static_pointer_cast<OVLView>(document),
                                               std::static_pointer_cast<OVLView>(vertical_knob),
                                               std::static_pointer_cast<OVLView>(horizontal_knob)}) {
    part->setup_layer();
  }
  scroller->set_autoresizing_mask(nova::layer::autoresize_width | nova::layer::autoresize_height);
  add_sub_view(scroller);
  document->set_autoresizing_mask(nova::layer::autoresize_none);
  scroller->add_sub_view(document);
  document->disable_implicit_animations();
  vertical_knob->set_autoresizing_mask(nova::layer::autoresize_min_x_margin);
  horizontal_knob->set_autoresizing_mask(nova::layer::autoresize_min_y_margin);
  add_sub_view(vertical_knob);
  add_sub_view(horizontal_knob);

  content_size = frame().size;
  document->set_frame({{0, 0}, content_size});
  update_knob_visibility();
  document->set_frame(bounds());
  scroller->set_frame(bounds());

  const auto self = std::static_pointer_cast<OVLScrollView>(shared_from_this());
  const Rect own = frame();
  vertical_knob->set_frame(
      {own.width() - span_vertical_knob_from_right - knob_thickness, 0, knob_thickness, knob_length});
  vertical_knob->set_background_color({0, 0, 0, vertical_knob_alpha});
  vertical_knob->set_corner_radius(knob_corner_radius);
  vertical_knob->drag_type = ovl_drag::vertical;
  vertical_knob->drag_delegatex = self;
  horizontal_knob->set_frame({0, own.height() - knob_thickness, knob_length, knob_thickness});
  horizontal_knob->set_background_color({0, 0, 0, horizontal_knob_alpha});
  horizontal_knob->set_corner_radius(knob_corner_radius);
  horizontal_knob->drag_type = ovl_drag::horizontal;
  horizontal_knob->drag_delegatex = self;

  observe_bounds();
}

// ---- Geometry -----------------------------------------------------------------------------------

Point OVLScrollView::scroll_origin() const {
  const Point origin = scroller->bounds().origin;
  return {finite_or_zero(origin.x), finite_or_zero(origin.y)};
}

double OVLScrollView::vertical_overflow() const {
  return std::max(0.0, content_size.height - frame().height());
}

double OVLScrollView::horizontal_overflow() const { return std::max(0.0, content_size.width - frame().width()); }

Rect OVLScrollView::visible_rect() const {
  const Point origin = scroll_origin();
  const auto size = scroller->bounds().size;
  return {std::max(0.0, origin.x), std::max(0.0, origin.y), size.width, size.height};
}

std::optional<Point> OVLScrollView::clamped_scroll_point(double x, double y) const {
  const double ov = vertical_overflow();
  const double oh = horizontal_overflow();
  if (y < 0 && !enable_pull_to_refresh) y = 0;
  if (y > ov) y = ov;
  x = std::max(0.0, x);
  if (x > oh) x = oh;
  if (Point{x, y} == scroll_origin()) return std::nullopt;
  return Point{std::floor(x), std::floor(y)};
}

void OVLScrollView::set_scroll_origin(scroll_source source, bool finished, double x, double y) {
  if (scroll_origin() == Point{x, y}) return;
  scroller->set_bounds({{x, y}, scroller->bounds().size});
  if (auto delegate = scroll_delegatex.lock()) delegate->scroll_view_did_scroll(source, finished, x, y);
}

void OVLScrollView::scroll_to_point(scroll_source source, bool animated, double x, double y) {
  auto point = clamped_scroll_point(x, y);
  if (!point) return;
  if (!animated) {
    nova::layer::ScopedTransaction quiet(true);
    set_scroll_origin(source, false, point->x, point->y);
    update_knobs();
    return;
  }
  Transaction::begin();
  Transaction::set_animation_duration(scroll_duration);
  Transaction::set_timing_function(nova::layer::TimingFunction::ease_out);
  std::weak_ptr<OVLScrollView> weak = std::static_pointer_cast<OVLScrollView>(shared_from_this());
  Transaction::set_completion_block([weak, source, x, y] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->scroll_delegatex.lock()) delegate->scroll_view_did_scroll(source, true, x, y);
  });
  scroller->set_bounds({*point, scroller->bounds().size});
  update_knobs();
  Transaction::commit();
}

void OVLScrollView::scroll_by_delta(scroll_source source, const OVLEvent* event, bool animated, bool phased,
                                    double dx, double dy) {
  const Point from = scroll_origin();
  double y = from.y + dy;
  if (enable_pull_to_refresh && source == scroll_source::wheel) y = rubber_band(event, phased, from.y, y);
  scroll_to_point(source, animated, from.x + dx, y);
}

// While pulled, every step lands on the damped place of the previous (damped) place plus the new
// delta; a step without a phase (momentum) never pulls.
double OVLScrollView::rubber_band(const OVLEvent* event, bool phased, double by, double y) const {
  const bool momentum = event && event->phase == OVLEventPhase::none;
  if (phased && y < 0 && momentum) return 0;
  const double m = span_vertical_pull_to_refresh;
  // A pull layer no taller than its extra leaves no room to pull (and the curve would divide by 0).
  if (y < 0 && m <= 0) return 0;
  if (by >= 0 || y == 0) return y;
  if (!phased) return -1.7 * m * std::log10(std::abs(y) / m + 1);
  if (momentum) return 0;
  const double big_m = 1.5 * m;
  return -3 * big_m * std::log10(std::abs(y) / big_m + 1);
}

// ---- Knobs --------------------------------------------------------------------------------------

void OVLScrollView::update_knobs() {
  if (knob_visibility == ::knob_visibility::none) return;
  const Rect own = frame();
  const Point origin = scroll_origin();
  if (const double ov = vertical_overflow(); ov > 0) {
    const Rect knob = vertical_knob->frame();
    vertical_knob->set_frame({own.width() - knob.width() - span_vertical_knob_from_right,
                              (own.height() - knob.height()) * origin.y / ov, knob.width(), knob.height()});
  }
  if (const double oh = horizontal_overflow(); oh > 0) {
    const Rect knob = horizontal_knob->frame();
    horizontal_knob->set_frame({(own.width() - knob.width()) * origin.x / oh, own.height() - knob.height(),
                                knob.width(), knob.height()});
  }
}

void OVLScrollView::set_knob_opacity(OVLKnobView& knob, bool shown) {
  if (shown && knob.opacity() < 1) knob.set_opacity(1);
  if (!shown && knob.opacity() > 0) knob.set_opacity(0);
}

void OVLScrollView::update_knob_visibility() {
  const bool vertical = vertical_overflow() > 0;
  const bool horizontal = horizontal_overflow() > 0;
  switch (knob_visibility) {
    case ::knob_visibility::all:
      set_knob_opacity(*vertical_knob, vertical);
      set_knob_opacity(*horizontal_knob, horizontal);
      break;
    case ::knob_visibility::vertical:
      horizontal_knob->set_hidden(true);
      set_knob_opacity(*vertical_knob, vertical);
      break;
    case ::knob_visibility::horizontal:
      vertical_knob->set_hidden(true);
      set_knob_opacity(*horizontal_knob, horizontal);
      break;
    case ::knob_visibility::none:
      vertical_knob->set_hidden(true);
      horizontal_knob->set_hidden(true);
      break;
  }
}

Point OVLScrollView::knob_scroll_point(const OVLDragView& knob) const {
  const Rect own = frame();
  const Rect place = knob.frame();
  const Point origin = scroll_origin();
  switch (knob.drag_type) {
    case ovl_drag::free:
      break;
    case ovl_drag::vertical:
      return {origin.x, vertical_overflow() * place.min_y() / (own.height() - place.height())};
    case ovl_drag::horizontal:
      return {horizontal_overflow() * place.min_x() / (own.width() - place.width()) - 2, origin.y};
  }
  return {0, 0};
}

void OVLScrollView::did_drag(OVLDragView& knob) {
  nova::layer::ScopedTransaction quiet(true);
  const Point point = knob_scroll_point(knob);
  set_scroll_origin(scroll_source::knob, false, std::floor(point.x), std::floor(point.y));
}

void OVLScrollView::bounds_changed() {
  OVLView::bounds_changed();
  nova::layer::ScopedTransaction quiet(true);
  if (bounds().height() > content_size.height) {
    const Point point = knob_scroll_point(*vertical_knob);
    set_scroll_origin(scroll_source::resize, false, std::floor(point.x), std::floor(point.y));
  }
  update_knob_visibility();
}

// ---- Document -----------------------------------------------------------------------------------

std::uint32_t OVLScrollView::insert_document_sublayer(const std::shared_ptr<OVLView>& layer, std::uint32_t index,
                                                      bool fit) {
  layer->nsview = document->nsview;
  layer->set_nsview_recursively(layer->nsview.lock());
  layer->update_backing();
  if (index < document->sublayers().size()) {
    document->insert_sublayer(layer, index);
    if (fit) fit_document_to_content();
    return index;
  }
  document->add_sublayer(layer);
  return static_cast<std::uint32_t>(document->sublayers().size() - 1);
}

void OVLScrollView::fit_document_to_content() {
  double width = 0;
  double height = 0;
  for (const auto& sublayer : document->sublayers()) {
    const Rect place = sublayer->frame();
    width = std::max(width, place.max_x());
    height = std::max(height, place.max_y());
  }
  if (width > 0 || height > 0) document->set_frame({0, 0, width, height});
  content_size = document->frame().size;
  document->set_frame({{0, 0}, content_size});
  update_knob_visibility();
}

// ---- Wheel --------------------------------------------------------------------------------------

bool OVLScrollView::accepts_scroll_wheel(const OVLEvent&) {
  if (!scroll_enabled) return false;
  switch (knob_visibility) {
    case ::knob_visibility::vertical:
      return vertical_overflow() > 0;
    case ::knob_visibility::horizontal:
      return horizontal_overflow() > 0;
    case ::knob_visibility::all:
      return vertical_overflow() > 0 && horizontal_overflow() > 0;
    case ::knob_visibility::none:
      return true;
  }
  return true;
}

bool OVLScrollView::hand_off_swipe(const OVLEvent& event) {
  auto delegate = scroll_delegatex.lock();
  if (horizontal_trackpad && event.phase == OVLEventPhase::changed && event.scrolling_delta_x != 0 && delegate) {
    delegate->scroll_view_swipe_changed(event);
    return true;
  }
  if (event.phase == OVLEventPhase::began) {
    if (!horizontal_trackpad) horizontal_trackpad = std::abs(event.scrolling_delta_x) > std::abs(event.scrolling_delta_y);
    if (delegate && horizontal_trackpad) {
      delegate->scroll_view_swipe_began(event);
      return true;
    }
  }
  if (horizontal_trackpad && event.phase == OVLEventPhase::ended) {
    horizontal_trackpad = false;
    if (delegate) {
      delegate->scroll_view_swipe_ended(event);
      return true;
    }
  }
  return false;
}

void OVLScrollView::scroll_wheel(const OVLEvent& event) {
  const bool phased = is_phased(event);
  if (event.phase == OVLEventPhase::began) ending_pull_to_refresh = false;
  if (trackpad_swipe_enabled && phased && hand_off_swipe(event)) return;
  if (ending_pull_to_refresh) return;
  const double k = phased ? phased_step : wheel_step;
  double dx = event.delta_x;
  double dy = -k * event.delta_y;
  if (event.has_modifier(ovl_modifier_option) && horizontal_overflow() > 0) {
    dx = k * event.delta_y;
    dy = event.delta_x;
  }
  scroll_by_delta(scroll_source::wheel, &event, true, phased, dx, dy);
  if (!enable_pull_to_refresh || scroll_origin().y >= 0) return;
  if (phased) {
    if (event.phase == OVLEventPhase::ended) end_pull_to_refresh();
  } else {
    schedule_end_scrolling();
  }
}

// ---- Pull to refresh ----------------------------------------------------------------------------

void OVLScrollView::add_pull_to_refresh_view(const std::shared_ptr<OVLView>& layer) {
  enable_pull_to_refresh = true;
  span_vertical_pull_to_refresh = layer->frame().height();
  const double m = span_vertical_pull_to_refresh;
  layer->set_frame({0, -m, scroller->bounds().size.width, m});
  scroller->add_sub_view(layer);
  span_vertical_pull_to_refresh = m - pull_view_extra;
}

void OVLScrollView::schedule_end_scrolling() {
  if (pending_end_scrolling_) pending_end_scrolling_->cancel();
  std::weak_ptr<OVLScrollView> weak = std::static_pointer_cast<OVLScrollView>(shared_from_this());
  pending_end_scrolling_ = nova::DispatchQueue::main()->after(milliseconds(end_scrolling_delay), [weak] {
    if (auto self = weak.lock()) self->end_scrolling();
  });
}

void OVLScrollView::end_scrolling() {
  pending_end_scrolling_.reset();
  check_pull_to_refresh();
}

void OVLScrollView::check_pull_to_refresh() {
  if (scroll_origin().y >= 0) return;
  scroller->set_bounds({{0, 0}, scroller->bounds().size});
  if (auto delegate = scroll_delegatex.lock()) delegate->scroll_view_pull_to_refresh();
}

void OVLScrollView::end_pull_to_refresh() {
  if (scroll_origin().y >= 0) return;
  ending_pull_to_refresh = true;
  Transaction::begin();
  Transaction::set_animation_duration(pull_back_duration);
  Transaction::set_timing_function(nova::layer::TimingFunction::ease_out);
  std::weak_ptr<OVLScrollView> weak = std::static_pointer_cast<OVLScrollView>(shared_from_this());
  Transaction::set_completion_block([weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->scroll_delegatex.lock()) delegate->scroll_view_pull_to_refresh();
  });
  scroller->set_bounds({{0, 0}, scroller->bounds().size});
  update_knobs();
  Transaction::commit();
}
