// A layer: one node of a tree of rectangles that a host draws. Its geometry and looks are model
// values, changed at once when set (reads, layout and hit tests see them); what is drawn moves
// to them through animations (the drawn_* values). Changes join the open transaction
// (Transaction.h) and, unless actions are disabled or the action lookup answers the null action,
// animate implicitly.
//
// Geometry: `bounds` is the layer's own coordinate space (its origin offsets the sublayers:
// scrolling), `position` the centre of the layer in its superlayer's space, `frame` the rectangle
// both give in the superlayer's space. y grows downward.
//
// Layers are held by std::shared_ptr; a superlayer holds its sublayers. Main thread only.
#pragma once

#include "Platform/Layer/Animation.h"
#include "Platform/Layer/AnimationValue.h"
#include "Platform/Layer/Geometry.h"
#include "Platform/Layer/Rgba.h"
#include "Platform/Layer/detail/AnimationList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nova::layer {

class Constraint;
class Host;
class Image;
class LayoutManager;

namespace detail {
struct LayerAccess;
}

class Layer : public std::enable_shared_from_this<Layer> {
 public:
  Layer();
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  static std::shared_ptr<Layer> create() { return std::make_shared<Layer>(); }

  // ---- Tree -------------------------------------------------------------------------------------
  Layer* superlayer() const { return superlayer_; }
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  // Appends a sublayer (taking it out of any superlayer it had first).
  void add_sublayer(std::shared_ptr<Layer> layer);
  // Inserts a sublayer at an index (past the end: appends); index 0 is drawn first, behind.
  void insert_sublayer(std::shared_ptr<Layer> layer, std::size_t index);
  void remove_from_superlayer();
  // The topmost layer of this one's tree.
  Layer& root();

  const std::string& name() const { return name_; }
  void set_name(std::string name);

  // The host that shows the tree: set on the root layer; every layer of the tree answers its
  // root's.
  void set_host(std::weak_ptr<Host> host);
  std::shared_ptr<Host> host() const;
  // True when the tree has a host and it is mapped (animations run only then).
  bool is_mapped() const;

  // ---- Geometry (model values) ------------------------------------------------------------------
  const Rect& bounds() const { return bounds_; }
  void set_bounds(const Rect& bounds);
  Point position() const { return position_; }
  void set_position(Point position);
  Rect frame() const;
  // Sets the position and the bounds' size (the bounds' origin stays).
  void set_frame(const Rect& frame);
  // Autoresizing.h: how this layer follows its superlayer's size.
  unsigned autoresizing_mask() const { return autoresizing_mask_; }
  void set_autoresizing_mask(unsigned mask);

  // ---- Looks (model values) ---------------------------------------------------------------------
  bool hidden() const { return hidden_; }
  void set_hidden(bool hidden);
  double opacity() const { return opacity_; }
  void set_opacity(double opacity);
  const Rgba& background_color() const { return background_color_; }  // clear by default
  void set_background_color(const Rgba& color);
  const Rgba& border_color() const { return border_color_; }  // opaque black by default
  void set_border_color(const Rgba& color);
  double border_width() const { return border_width_; }
  void set_border_width(double width);
  double corner_radius() const { return corner_radius_; }
  void set_corner_radius(double radius);
  // Sublayers and contents are clipped to the bounds (rounded by the corner radius).
  bool masks_to_bounds() const { return masks_to_bounds_; }
  void set_masks_to_bounds(bool masks);
  // The picture drawn to fill the bounds, or none.
  const std::shared_ptr<const Image>& contents() const { return contents_; }
  void set_contents(std::shared_ptr<const Image> image);
  // Pixels per point the layer's drawing is made for (1 by default).
  double contents_scale() const { return contents_scale_; }
  void set_contents_scale(double scale);

  // ---- Layout -----------------------------------------------------------------------------------
  const std::vector<std::shared_ptr<const Constraint>>& constraints() const { return constraints_; }
  void set_constraints(std::vector<std::shared_ptr<const Constraint>> constraints);
  void add_constraint(std::shared_ptr<const Constraint> constraint);
  const std::shared_ptr<LayoutManager>& layout_manager() const { return layout_manager_; }
  void set_layout_manager(std::shared_ptr<LayoutManager> manager);
  // The layer lays out its sublayers at the next commit (or layout_if_needed). Changes of the
  // bounds' size, of the sublayers, of their constraints and of their frames (under a layout
  // manager) ask for it by themselves.
  void set_needs_layout();
  bool needs_layout() const { return needs_layout_; }
  // Lays out this layer and then its sublayers, where needed.
  void layout_if_needed();
  // Places the sublayers; the base runs the layout manager.
  virtual void layout_sublayers();

  // ---- Actions ----------------------------------------------------------------------------------
  enum class ActionAnswer { no_answer, null_action };
  // The layer delegate's answer for a key; the base has no answer. Overriders decide first.
  virtual ActionAnswer delegate_action_for_key(std::string_view key) const;
  // Keys whose action is the null action (no implicit animation) unless the delegate answered.
  const std::set<std::string, std::less<>>& null_actions() const { return null_actions_; }
  void set_null_actions(std::set<std::string, std::less<>> keys);
  // Whether a change of the key animates: the delegate's answer, else the null actions, else an
  // implicit animation for the animated properties.
  bool implicit_animation_for_key(std::string_view key) const;

  // ---- Animations -------------------------------------------------------------------------------
  // Runs an animation under a key, replacing the one the key held. On a tree that is not mapped,
  // and with a duration of 0, it ends at once (the earlier one is removed all the same). Each
  // counts in the transactions open when it is added until it ends or is removed.
  void add_animation(const BasicAnimation& animation, std::string key);
  void add_animation(const AnimationGroup& group, std::string key);
  void remove_animation(std::string_view key);
  void remove_all_animations();
  std::vector<std::string> animation_keys() const { return animations_.keys(); }
  bool has_animation(std::string_view key) const { return animations_.has(key); }
  bool has_animations() const { return !animations_.empty(); }

  // ---- Drawn values: the model values moved by the running animations, now -----------------------
  // The drawn value of a property (PropertyKeys.h); none for a property the layer has not.
  std::optional<AnimationValue> drawn_value(std::string_view property) const;
  Rect drawn_bounds() const;
  Point drawn_position() const;
  Rect drawn_frame() const;
  double drawn_opacity() const;
  Rgba drawn_background_color() const;
  Rgba drawn_border_color() const;
  double drawn_border_width() const;
  double drawn_corner_radius() const;

  // ---- Coordinates and hit testing (model values) ---------------------------------------------
  // A point in `layer`'s coordinates in this layer's; null stands for the space the root layer's
  // frame is in (the host's). Both must be in one tree.
  Point convert_point_from(Point point, const Layer* layer) const;
  Point convert_point_to(Point point, const Layer* layer) const;
  // True when a point in the layer's own coordinates is inside its bounds.
  virtual bool contains_point(Point point) const;
  // The deepest visible layer under a point given in the superlayer's coordinates (the topmost
  // sublayer first), this one when no sublayer is, none when the point is outside the bounds.
  std::shared_ptr<Layer> hit_test(Point point);

  // ---- Observation ------------------------------------------------------------------------------
  using ObserverId = std::uint64_t;
  // Calls `observer` after each change of the key's value (PropertyKeys.h), never for others.
  ObserverId add_observer(std::string key, std::function<void(std::string_view key)> observer);
  void remove_observer(ObserverId id);

  // Grows with every change of how the layer itself draws; moves (the position, the bounds'
  // origin) do not count.
  std::uint64_t revision() const { return revision_; }

 protected:
  enum class Change { drawn, translation, not_drawn };

  // The model value of an animated property; subclasses add theirs and ask the base for the rest.
  virtual std::optional<AnimationValue> model_value(std::string_view property) const;

  // What every setter ends with: the change joins the open transaction, may animate from
  // `drawn_before` (the drawn value before the change), and the host and observers hear of it.
  void did_change(std::string_view key, Change change, std::optional<AnimationValue> drawn_before = std::nullopt);

  // Setters for subclasses: an animated property (implicit animation from its drawn value) and a
  // plain one. Both do nothing when the value stays.
  template <class T>
  void set_animated(T& field, const T& value, std::string_view key) {
    if (field == value) return;
    auto before = drawn_value(key);
    field = value;
    did_change(key, Change::drawn, std::move(before));
  }
  template <class T>
  void set_plain(T& field, T value, std::string_view key, Change change = Change::drawn) {
    if (field == value) return;
    field = std::move(value);
    did_change(key, change);
  }

 private:
  friend struct detail::LayerAccess;

  void start_animation(detail::RunningAnimation animation);
  void end_animation(std::optional<detail::RunningAnimation> animation);
  // Ends the animations whose time is over at `now` (all of them with `all`); true while some run.
  bool end_animations(TimePoint now, bool all);
  void lay_out_self_if_needed();
  void superlayer_needs_layout();
  void tell_host_to_redraw() const;
  Point to_outside(Point point) const;
  Point from_outside(Point point) const;

  Layer* superlayer_ = nullptr;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::string name_;
  std::weak_ptr<Host> host_;

  Rect bounds_;
  Point position_;
  unsigned autoresizing_mask_ = 0;
  bool hidden_ = false;
  double opacity_ = 1;
  Rgba background_color_ = Rgba::clear();
  Rgba border_color_ = Rgba::black();
  double border_width_ = 0;
  double corner_radius_ = 0;
  bool masks_to_bounds_ = false;
  std::shared_ptr<const Image> contents_;
  double contents_scale_ = 1;

  std::vector<std::shared_ptr<const Constraint>> constraints_;
  std::shared_ptr<LayoutManager> layout_manager_;
  bool needs_layout_ = false;
  bool in_layout_ = false;

  std::set<std::string, std::less<>> null_actions_;
  detail::AnimationList animations_;

  struct Observer {
    ObserverId id;
    std::string key;
    std::function<void(std::string_view)> call;
  };
  std::vector<Observer> observers_;
  ObserverId last_observer_id_ = 0;
  std::uint64_t revision_ = 0;

  // Transaction bookkeeping.
  bool touched_ = false;       // changed in the transactions open now
  bool drawn_ = false;         // committed once: from then on changes animate
  bool layout_queued_ = false;  // in the layout queue of the open transactions
};

}  // namespace nova::layer
