/*
 * Draws the tree by recursion while keeping each layer's nodes between frames. render advances the
 * frame number and calls node_for on the root, which stamps the entry of every layer it visits and
 * rebuilds a node only if the look or the list of placed sublayers changed. Node pointers carry
 * the news upwards: a rebuilt sublayer has a new pointer, so its superlayers rebuild too, while
 * their own content nodes are reused. Entries left without the current stamp are dropped at the
 * end of the frame.
 */
#include "Platform/Layer/Gtk/LayerRenderer.h"

#include "Platform/Layer/Gtk/LayerContent.h"
#include "Platform/Layer/Layer.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace nova::layer {

namespace {

// A render node reference.
class NodeRef {
 public:
  NodeRef() = default;
  // Takes over the caller's reference without adding one; copying is deleted because two holders
  // would release it twice.
  explicit NodeRef(GskRenderNode* adopted) : node_(adopted) {}
  NodeRef(const NodeRef&) = delete;
  NodeRef& operator=(const NodeRef&) = delete;
  ~NodeRef() { reset(); }
  void reset(GskRenderNode* adopted = nullptr) {
    if (node_) gsk_render_node_unref(node_);
    node_ = adopted;
  }
  GskRenderNode* get() const { return node_; }

 private:
  GskRenderNode* node_ = nullptr;
};

// Rectangles that only touch do not overlap: 0 to 10 and 10 to 20 share no area.
bool overlaps(const Rect& a, const Rect& b) {
  return a.min_x() < b.max_x() && b.min_x() < a.max_x() && a.min_y() < b.max_y() && b.min_y() < a.max_y();
}

Rect intersection(const Rect& a, const Rect& b) {
  double x = std::max(a.min_x(), b.min_x());
  double y = std::max(a.min_y(), b.min_y());
  double right = std::min(a.max_x(), b.max_x());
  double bottom = std::min(a.max_y(), b.max_y());
  // Rectangles that lie apart give a zero width or height, never a negative one.
  return {x, y, std::max(0.0, right - x), std::max(0.0, bottom - y)};
}

// Holds the corner to the same limits as rounded_area in LayerContent.cpp, so sublayers are cut to
// the shape the background has.
GskRoundedRect rounded_clip(Size size, double radius) {
  graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(size.width), static_cast<float>(size.height));
  GskRoundedRect rounded;
  float corner = static_cast<float>(std::max(0.0, std::min({radius, size.width / 2, size.height / 2})));
  gsk_rounded_rect_init_from_rect(&rounded, &area, corner);
  return rounded;
}

}  // namespace

// A sublayer's node as its superlayer places it.
struct Placed {
  GskRenderNode* node;
  double x;
  double y;
  friend bool operator==(const Placed&, const Placed&) = default;
};

struct LayerRenderer::Entry {
  std::weak_ptr<Layer> layer;
  std::uint64_t seen = 0;
  // Needed beside the node because a finished build may leave a null node, for a layer that draws
  // nothing.
  bool built = false;
  LayerLook look;
  // Kept apart from the combined node, so that a moved or changed sublayer does not cause this
  // layer's own content to be made again.
  NodeRef below;
  NodeRef border;
  // What the node was made of; the node holds these sublayer nodes, so they stay valid.
  std::vector<Placed> placed;
  NodeRef node;
};

// Defined here, where Entry is complete, because the map's unique_ptr has to be able to delete it.
LayerRenderer::LayerRenderer() = default;
LayerRenderer::~LayerRenderer() = default;

void LayerRenderer::clear() { entries_.clear(); }

LayerRenderer::Entry& LayerRenderer::entry_for(Layer& layer) {
  // Entries sit on the heap behind unique_ptr, so the reference returned stays good when the
  // recursion in node_for adds entries and the map rehashes.
  auto& slot = entries_[&layer];
  // A layer made where a gone one was gets an entry of its own.
  if (!slot || slot->layer.lock().get() != &layer) {
    slot = std::make_unique<Entry>();
    // The layer has to be owned by a shared_ptr; otherwise this stays empty and the entry would be
    // made anew on each call.
    slot->layer = layer.weak_from_this();
  }
  return *slot;
}

void LayerRenderer::render(GtkSnapshot* snapshot, Layer& root, const Rect& visible) {
  ++frame_;
  Rect frame = root.drawn_frame();
  if (!root.hidden() && root.drawn_opacity() > 0) {
    Rect local{visible.min_x() - frame.min_x(), visible.min_y() - frame.min_y(), visible.width(), visible.height()};
    if (GskRenderNode* node = node_for(root, local)) {
      graphene_point_t origin =
          GRAPHENE_POINT_INIT(static_cast<float>(frame.min_x()), static_cast<float>(frame.min_y()));
      gtk_snapshot_save(snapshot);
      gtk_snapshot_translate(snapshot, &origin);
      gtk_snapshot_append_node(snapshot, node);
      gtk_snapshot_restore(snapshot);
    }
  }
  // Layers not drawn this frame (gone, out of the tree or out of sight) let their nodes go.
  std::erase_if(entries_, [this](const auto& item) { return item.second->seen != frame_; });
}

GskRenderNode* LayerRenderer::node_for(Layer& layer, const Rect& visible) {
  Entry& entry = entry_for(layer);
  entry.seen = frame_;

  LayerLook look = look_of(layer);
  // Decided before the entry takes the new look, since the reuse test further down needs the
  // answer too.
  bool look_changed = !entry.built || !(entry.look == look);
  if (look_changed) {
    entry.look = look;
    entry.below.reset(make_below_node(layer, look));
    entry.border.reset(make_border_node(look));
    ++counters_.content_nodes;
  }

  // The sublayers, in the space of this layer's node: the bounds' origin shifts them.
  std::vector<Placed> placed;
  Rect own{0, 0, look.size.width, look.size.height};
  Rect space = look.masks_to_bounds ? intersection(visible, own) : visible;
  bool nothing_to_see = look.masks_to_bounds && (space.width() <= 0 || space.height() <= 0);
  if (!nothing_to_see) {
    Point origin = layer.drawn_bounds().origin;
    for (const auto& sublayer : layer.sublayers()) {
      if (sublayer->hidden() || !(sublayer->drawn_opacity() > 0)) continue;
      Rect frame = sublayer->drawn_frame();
      // With a frame at x 30 and a bounds origin of 100, x is −70; a visible area starting at 0
      // then starts at 70 in the sublayer's space.
      double x = frame.min_x() - origin.x;
      double y = frame.min_y() - origin.y;
      Rect seen{space.min_x() - x, space.min_y() - y, space.width(), space.height()};
      // A layer that does not clip may have sublayers outside its frame: it is looked into.
      bool outside = !overlaps(Rect{0, 0, frame.width(), frame.height()}, seen);
      // A skipped sublayer is not stamped, so its entry goes at the end of the frame and is built
      // again when it comes back into sight.
      if (outside && (sublayer->masks_to_bounds() || sublayer->sublayers().empty())) continue;
      if (GskRenderNode* node = node_for(*sublayer, seen)) placed.push_back({node, x, y});
    }
  }

  // Comparing pointers is enough: the old node still holds its sublayer nodes, so a new node
  // cannot have the address of one of them.
  if (!look_changed && entry.placed == placed) return entry.node.get();

  GtkSnapshot* snapshot = gtk_snapshot_new();
  // Opacity covers the layer, its sublayers and its border as one group, so overlapping parts do
  // not show through each other as the whole fades.
  bool faded = look.opacity < 1;
  if (faded) gtk_snapshot_push_opacity(snapshot, look.opacity);
  if (entry.below.get()) gtk_snapshot_append_node(snapshot, entry.below.get());
  // Only the sublayers need this clip, as make_below_node has already clipped the contents; it is
  // popped before the border so that the border is drawn whole on top.
  bool clip = look.masks_to_bounds && !placed.empty();
  if (clip) {
    GskRoundedRect rounded = rounded_clip(look.size, look.corner_radius);
    gtk_snapshot_push_rounded_clip(snapshot, &rounded);
  }
  for (const auto& child : placed) {
    graphene_point_t offset = GRAPHENE_POINT_INIT(static_cast<float>(child.x), static_cast<float>(child.y));
    gtk_snapshot_save(snapshot);
    gtk_snapshot_translate(snapshot, &offset);
    gtk_snapshot_append_node(snapshot, child.node);
    gtk_snapshot_restore(snapshot);
  }
  if (clip) gtk_snapshot_pop(snapshot);
  if (entry.border.get()) gtk_snapshot_append_node(snapshot, entry.border.get());
  if (faded) gtk_snapshot_pop(snapshot);
  entry.node.reset(gtk_snapshot_free_to_node(snapshot));
  entry.placed = std::move(placed);
  entry.built = true;
  ++counters_.layer_nodes;
  return entry.node.get();
}

}  // namespace nova::layer
