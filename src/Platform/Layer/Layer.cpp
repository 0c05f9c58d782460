/*
 * Keeps a tree of layers whose model values change at once while running animations decide what is
 * drawn meanwhile. A changed value goes through did_change, which notes it with the transaction,
 * may start an implicit animation from the old drawn value, asks for a redraw and calls the
 * observers. Layout is put off: set_needs_layout only marks a layer, and layout_if_needed later
 * works from the top down. The host is looked up at the root, so a layer reaches it only through
 * its chain of superlayers.
 */
#include "Platform/Layer/Layer.h"

#include "Platform/Layer/AnimationDriver.h"
#include "Platform/Layer/Autoresizing.h"
#include "Platform/Layer/Host.h"
#include "Platform/Layer/Image.h"
#include "Platform/Layer/LayoutManager.h"
#include "Platform/Layer/PropertyKeys.h"
#include "Platform/Layer/Transaction.h"
#include "Platform/Layer/detail/TransactionHooks.h"

#include <algorithm>

namespace nova::layer {

namespace {

// Takes the value only if it holds exactly a T; an empty value or one of another kind gives the
// fallback.
template <class T>
T drawn_as(const std::optional<AnimationValue>& value, const T& fallback) {
  if (value) {
    if (const auto* typed = std::get_if<T>(&*value)) return *typed;
  }
  return fallback;
}

Point offset(Point p, double dx, double dy) { return {p.x + dx, p.y + dy}; }

}  // namespace

Layer::Layer() = default;

// Running animations are still entered in the transaction groups they joined in start_animation,
// so they are reported as ended. Sublayers may be owned elsewhere too and live on, so their raw
// pointers back to this layer are cleared.
Layer::~Layer() {
  for (auto& animation : animations_.take_all()) detail::transaction_animation_ended(animation.groups);
  for (auto& sublayer : sublayers_) sublayer->superlayer_ = nullptr;
}

// ---- Tree ---------------------------------------------------------------------------------------

void Layer::add_sublayer(std::shared_ptr<Layer> layer) { insert_sublayer(std::move(layer), sublayers_.size()); }

// Moves the layer here from wherever it was. The index counts after that removal and is cut to the
// list's end: in a, b, c, inserting a at 1 gives b, a, c, and at 3 gives b, c, a. A null layer,
// this layer itself or an ancestor is ignored, which keeps the tree free of cycles.
void Layer::insert_sublayer(std::shared_ptr<Layer> layer, std::size_t index) {
  if (!layer || layer.get() == this) return;
  for (const Layer* up = superlayer_; up; up = up->superlayer_) {
    if (up == layer.get()) return;  // an ancestor cannot become a sublayer
  }
  layer->remove_from_superlayer();
  index = std::min(index, sublayers_.size());
  layer->superlayer_ = this;
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), layer);
  layer->did_change(keys::on_order_in, Change::drawn);
  did_change(keys::sublayers, Change::drawn);
  set_needs_layout();
}

void Layer::remove_from_superlayer() {
  Layer* parent = superlayer_;
  if (!parent) return;
  // The parent's list may hold the last reference, so this one keeps the layer alive until the
  // method returns. The layer must be owned by a shared_ptr for this to work.
  auto self = shared_from_this();
  auto it = std::find(parent->sublayers_.begin(), parent->sublayers_.end(), self);
  if (it != parent->sublayers_.end()) parent->sublayers_.erase(it);
  superlayer_ = nullptr;
  // By now this layer no longer reaches the old host, so the redraw comes from the parent's change
  // on the next line.
  did_change(keys::on_order_out, Change::not_drawn);
  parent->did_change(keys::sublayers, Change::drawn);
  if (parent->layout_manager_) parent->set_needs_layout();
}

Layer& Layer::root() {
  Layer* top = this;
  while (top->superlayer_) top = top->superlayer_;
  return *top;
}

void Layer::set_name(std::string name) {
  if (name == name_) return;
  name_ = std::move(name);
  did_change(keys::name, Change::not_drawn);
  superlayer_needs_layout();
}

// The host is held weakly and used only while this layer is a root; once it is gone, host() gives
// null.
void Layer::set_host(std::weak_ptr<Host> host) {
  host_ = std::move(host);
  tell_host_to_redraw();
}

std::shared_ptr<Host> Layer::host() const {
  const Layer* top = this;
  while (top->superlayer_) top = top->superlayer_;
  return top->host_.lock();
}

bool Layer::is_mapped() const {
  auto shown_in = host();
  return shown_in && shown_in->is_mapped();
}

// ---- Geometry -----------------------------------------------------------------------------------

void Layer::set_bounds(const Rect& bounds) {
  if (bounds == bounds_) return;
  // Read before bounds_ changes, because an implicit animation starts from what was on screen
  // until now.
  auto before = drawn_value(keys::bounds);
  Rect old = bounds_;
  bounds_ = bounds;
  // A new origin alone only shifts the content: it leaves revision_ as it is, and neither
  // autoresizing nor layout follows.
  bool resized = old.size != bounds.size;
  did_change(keys::bounds, resized ? Change::drawn : Change::translation, std::move(before));
  if (!resized) return;
  // A copy, since set_frame calls observers, which may change the list during the loop.
  auto sublayers = sublayers_;
  for (auto& sublayer : sublayers) {
    if (sublayer->autoresizing_mask_ == 0) continue;
    sublayer->set_frame(autoresized_frame(sublayer->frame(), sublayer->autoresizing_mask_, old, bounds_));
  }
  set_needs_layout();
  superlayer_needs_layout();
}

void Layer::set_position(Point position) {
  if (position == position_) return;
  auto before = drawn_value(keys::position);
  position_ = position;
  did_change(keys::position, Change::translation, std::move(before));
  superlayer_needs_layout();
}

// The position is the centre of the frame: a size of 40 by 20 at position (100, 50) gives a frame
// with its corner at (80, 40).
Rect Layer::frame() const {
  return {position_.x - bounds_.size.width / 2, position_.y - bounds_.size.height / 2, bounds_.size.width,
          bounds_.size.height};
}

// Makes two separate changes, so an observer of the position runs while the old size is still set.
// The origin of the bounds is kept.
void Layer::set_frame(const Rect& frame) {
  set_position({frame.mid_x(), frame.mid_y()});
  set_bounds({bounds_.origin, frame.size});
}

void Layer::set_autoresizing_mask(unsigned mask) { set_plain(autoresizing_mask_, mask, keys::autoresizing_mask, Change::not_drawn); }

// ---- Looks --------------------------------------------------------------------------------------

void Layer::set_hidden(bool hidden) { set_plain(hidden_, hidden, keys::hidden); }
void Layer::set_opacity(double opacity) { set_animated(opacity_, opacity, keys::opacity); }
void Layer::set_background_color(const Rgba& color) { set_animated(background_color_, color, keys::background_color); }
void Layer::set_border_color(const Rgba& color) { set_animated(border_color_, color, keys::border_color); }
void Layer::set_border_width(double width) { set_animated(border_width_, width, keys::border_width); }
void Layer::set_corner_radius(double radius) { set_animated(corner_radius_, radius, keys::corner_radius); }
void Layer::set_masks_to_bounds(bool masks) { set_plain(masks_to_bounds_, masks, keys::masks_to_bounds); }
void Layer::set_contents(std::shared_ptr<const Image> image) { set_plain(contents_, std::move(image), keys::contents); }
void Layer::set_contents_scale(double scale) { set_plain(contents_scale_, scale, keys::contents_scale); }

// ---- Layout -------------------------------------------------------------------------------------

void Layer::set_constraints(std::vector<std::shared_ptr<const Constraint>> constraints) {
  constraints_ = std::move(constraints);
  did_change(keys::constraints, Change::not_drawn);
  // The constraints are for the layout of the superlayer, so that one is marked, not this layer.
  if (superlayer_) superlayer_->set_needs_layout();
}

void Layer::add_constraint(std::shared_ptr<const Constraint> constraint) {
  if (!constraint) return;
  auto all = constraints_;
  all.push_back(std::move(constraint));
  set_constraints(std::move(all));
}

void Layer::set_layout_manager(std::shared_ptr<LayoutManager> manager) {
  layout_manager_ = std::move(manager);
  set_needs_layout();
}

void Layer::set_needs_layout() {
  needs_layout_ = true;
  detail::transaction_note_needs_layout(*this);
}

// Goes from parent to children, because laying out a parent can resize its sublayers and mark them
// in turn. The list is copied as layout may change it.
void Layer::layout_if_needed() {
  lay_out_self_if_needed();
  auto sublayers = sublayers_;
  for (auto& sublayer : sublayers) sublayer->layout_if_needed();
}

void Layer::layout_sublayers() {
  if (layout_manager_) layout_manager_->layout_sublayers(*this);
}

void Layer::lay_out_self_if_needed() {
  if (!needs_layout_) return;
  // Cleared before the layout runs, so a request made during it stays for the next pass.
  // in_layout_ keeps the sublayers being placed from marking this layer again through
  // superlayer_needs_layout, which would have it laid out without end.
  needs_layout_ = false;
  in_layout_ = true;
  layout_sublayers();
  in_layout_ = false;
}

// A sublayer's geometry or name changed: a layout manager may place its siblings from it.
void Layer::superlayer_needs_layout() {
  if (superlayer_ && superlayer_->layout_manager_ && !superlayer_->in_layout_) superlayer_->set_needs_layout();
}

// ---- Actions ------------------------------------------------------------------------------------

Layer::ActionAnswer Layer::delegate_action_for_key(std::string_view) const { return ActionAnswer::no_answer; }

void Layer::set_null_actions(std::set<std::string, std::less<>> keys) { null_actions_ = std::move(keys); }

// A change animates by itself unless the delegate or null_actions_ forbids it, and only for a
// property that model_value knows.
bool Layer::implicit_animation_for_key(std::string_view key) const {
  if (delegate_action_for_key(key) == ActionAnswer::null_action) return false;
  if (null_actions_.find(key) != null_actions_.end()) return false;
  return model_value(key).has_value();
}

// ---- Animations ---------------------------------------------------------------------------------

void Layer::add_animation(const BasicAnimation& animation, std::string key) {
  // Runs as a group of one. The duration moves to the group and is cleared on the animation, which
  // then inherits it; with none given, both end up with the transaction's.
  AnimationGroup group;
  group.duration = animation.duration;
  group.animations.push_back(animation);
  group.animations.back().duration.reset();
  add_animation(group, std::move(key));
}

void Layer::add_animation(const AnimationGroup& group, std::string key) {
  detail::RunningAnimation running;
  running.key = std::move(key);
  running.duration = group.duration.value_or(Transaction::animation_duration());
  running.timing = group.timing.value_or(TimingFunction::linear);
  // Each animation is judged alone, and one that cannot run is left out without stopping the rest:
  // an unknown key path, a property without a model value, a start or end of another kind than the
  // property's, or a duration not above zero.
  for (const auto& animation : group.animations) {
    auto path = parse_key_path(animation.key_path);
    if (!path) continue;
    auto model = model_value(path->property);
    auto model_part = model ? value_part(*model, path->part) : std::nullopt;
    if (!model_part) continue;
    auto from = animation.from;
    // Without a given start it begins at the value drawn now, so it takes over from a running
    // animation without a jump.
    if (!from) from = value_part(*drawn_value(path->property), path->part);
    if (!from || from->index() != model_part->index()) continue;
    if (animation.to && animation.to->index() != model_part->index()) continue;
    // An animation's own duration wins over the group's: 0.2 in a group of 0.5 runs for 0.2.
    double duration = animation.duration.value_or(running.duration);
    if (!(duration > 0)) continue;
    running.tracks.push_back({*path, *from, animation.to, duration, animation.timing.value_or(TimingFunction::linear)});
  }
  start_animation(std::move(running));
}

void Layer::start_animation(detail::RunningAnimation animation) {
  detail::transaction_note_change(*this);
  if (!(animation.duration > 0) || animation.tracks.empty() || !is_mapped()) {
    // Jumps to its end: nothing runs, and whatever ran under the key stops.
    end_animation(animations_.remove(animation.key));
    return;
  }
  // Taken from the same clock that drawn_value reads, so that the two times can be compared.
  animation.begin = AnimationDriver::shared().now();
  // The new animation joins its groups before the one it replaces is reported as ended, so a group
  // that both belong to is not left empty in between.
  animation.groups = detail::transaction_add_animation();
  end_animation(animations_.add(std::move(animation)));
  AnimationDriver::shared().track(*this);
  tell_host_to_redraw();
}

// Takes an optional so that callers can pass on the result of a removal as it is; empty means
// nothing ran under that key. The animation must already be out of animations_, or the redraw
// would still show it.
void Layer::end_animation(std::optional<detail::RunningAnimation> animation) {
  if (!animation) return;
  detail::transaction_animation_ended(animation->groups);
  tell_host_to_redraw();
}

void Layer::remove_animation(std::string_view key) { end_animation(animations_.remove(key)); }

void Layer::remove_all_animations() {
  for (auto& animation : animations_.take_all()) end_animation(std::move(animation));
}

// Ends the animations that are over at `now`, or all of them whatever their time, and returns true
// while some still run.
bool Layer::end_animations(TimePoint now, bool all) {
  auto ended = all ? animations_.take_all() : animations_.take_ended(now);
  for (auto& animation : ended) end_animation(std::move(animation));
  return !animations_.empty();
}

// ---- Drawn values -------------------------------------------------------------------------------

std::optional<AnimationValue> Layer::model_value(std::string_view property) const {
  if (property == keys::bounds) return bounds_;
  if (property == keys::position) return position_;
  if (property == keys::opacity) return opacity_;
  if (property == keys::background_color) return background_color_;
  if (property == keys::border_color) return border_color_;
  if (property == keys::border_width) return border_width_;
  if (property == keys::corner_radius) return corner_radius_;
  return std::nullopt;
}

std::optional<AnimationValue> Layer::drawn_value(std::string_view property) const {
  auto model = model_value(property);
  if (!model || animations_.empty()) return model;
  return animations_.apply(property, *model, AnimationDriver::shared().now());
}

Rect Layer::drawn_bounds() const { return drawn_as(drawn_value(keys::bounds), bounds_); }
Point Layer::drawn_position() const { return drawn_as(drawn_value(keys::position), position_); }
double Layer::drawn_opacity() const { return drawn_as(drawn_value(keys::opacity), opacity_); }
Rgba Layer::drawn_background_color() const { return drawn_as(drawn_value(keys::background_color), background_color_); }
Rgba Layer::drawn_border_color() const { return drawn_as(drawn_value(keys::border_color), border_color_); }
double Layer::drawn_border_width() const { return drawn_as(drawn_value(keys::border_width), border_width_); }
double Layer::drawn_corner_radius() const { return drawn_as(drawn_value(keys::corner_radius), corner_radius_); }

// The same centre-based sum as frame(), but with the animated values.
Rect Layer::drawn_frame() const {
  Rect bounds = drawn_bounds();
  Point centre = drawn_position();
  return {centre.x - bounds.size.width / 2, centre.y - bounds.size.height / 2, bounds.size.width, bounds.size.height};
}

// ---- Coordinates and hit testing ----------------------------------------------------------------

// From this layer's coordinates up to the space the root's frame is in.
Point Layer::to_outside(Point point) const {
  for (const Layer* up = this; up; up = up->superlayer_) {
    // Each step leaves one layer: with a frame corner at (80, 40) and a bounds origin of (0, 10),
    // the point (5, 15) becomes (85, 45) in the superlayer.
    Rect frame = up->frame();
    point = offset(point, frame.min_x() - up->bounds_.min_x(), frame.min_y() - up->bounds_.min_y());
  }
  return point;
}

// From the space the root's frame is in down into this layer's coordinates.
Point Layer::from_outside(Point point) const {
  // The way down must start at the root, but the links lead only upward, so the chain is gathered
  // first and walked backward.
  std::vector<const Layer*> chain;
  for (const Layer* up = this; up; up = up->superlayer_) chain.push_back(up);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    Rect frame = (*it)->frame();
    point = offset(point, (*it)->bounds_.min_x() - frame.min_x(), (*it)->bounds_.min_y() - frame.min_y());
  }
  return point;
}

// Goes through the space outside the root; a null layer stands for that space. For layers of two
// trees the result holds only if both roots' frames lie in the same space.
Point Layer::convert_point_to(Point point, const Layer* layer) const {
  Point outside = to_outside(point);
  return layer ? layer->from_outside(outside) : outside;
}

Point Layer::convert_point_from(Point point, const Layer* layer) const {
  return from_outside(layer ? layer->to_outside(point) : point);
}

bool Layer::contains_point(Point point) const { return bounds_.contains(point); }

// The point is in the superlayer's coordinates. Model geometry is used, so a moving layer is hit
// at its final place, not where it is drawn. The last sublayer is asked first, and a sublayer is
// not reached outside its parent's bounds, whether or not the parent masks.
std::shared_ptr<Layer> Layer::hit_test(Point point) {
  if (hidden_) return nullptr;
  Rect frame = this->frame();
  Point local = offset(point, bounds_.min_x() - frame.min_x(), bounds_.min_y() - frame.min_y());
  if (!contains_point(local)) return nullptr;
  for (auto it = sublayers_.rbegin(); it != sublayers_.rend(); ++it) {
    if (auto hit = (*it)->hit_test(local)) return hit;
  }
  return shared_from_this();
}

// ---- Observation --------------------------------------------------------------------------------

Layer::ObserverId Layer::add_observer(std::string key, std::function<void(std::string_view)> observer) {
  ObserverId id = ++last_observer_id_;
  observers_.push_back({id, std::move(key), std::move(observer)});
  return id;
}

void Layer::remove_observer(ObserverId id) {
  std::erase_if(observers_, [id](const Observer& o) { return o.id == id; });
}

// Called after the new value is stored; drawn_before is what was on screen until then, and leaving
// it out rules out an implicit animation.
void Layer::did_change(std::string_view key, Change change, std::optional<AnimationValue> drawn_before) {
  detail::transaction_note_change(*this);
  if (drawn_before && drawn_ && !Transaction::disable_actions() && implicit_animation_for_key(key)) {
    double duration = Transaction::animation_duration();
    if (duration > 0) {
      BasicAnimation implicit{std::string(key), std::move(drawn_before), std::nullopt, duration,
                              Transaction::timing_function()};
      // The property's name is the animation key, so a later change replaces the running one and
      // starts from where it stands: opacity on its way from 0 to 1, changed when drawn at 0.5,
      // goes on from 0.5.
      add_animation(implicit, std::string(key));
    }
  }
  // A translation asks for a redraw but leaves revision_ alone; only Change::drawn counts it up.
  if (change == Change::drawn) ++revision_;
  if (change != Change::not_drawn) tell_host_to_redraw();
  if (observers_.empty()) return;
  // Observers may add or remove observers while they run, so the ids are gathered first and each
  // is looked up again: one removed meanwhile is skipped, one added waits for the next change.
  std::vector<ObserverId> ids;
  for (const auto& o : observers_) {
    if (o.key == key) ids.push_back(o.id);
  }
  for (ObserverId id : ids) {
    auto it = std::find_if(observers_.begin(), observers_.end(), [id](const Observer& o) { return o.id == id; });
    if (it != observers_.end()) {
      // Called through a copy, because an observer that removes itself would otherwise destroy the
      // function while it runs.
      auto call = it->call;
      call(key);
    }
  }
}

void Layer::tell_host_to_redraw() const {
  if (auto shown_in = host()) shown_in->needs_display();
}

}  // namespace nova::layer
