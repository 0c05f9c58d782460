// Draws a layer tree into a GtkSnapshot with the drawn values of its layers. Each layer's render
// node (its own drawing with its sublayers' nodes placed in it) is kept from frame to frame
// until something it shows changes: moving a layer (its position, or its superlayer's bounds
// origin, as scrolling does) changes only the translation its superlayer places it with.
// Sublayers wholly outside the visible area are skipped. Main thread only.
#pragma once

#include "Platform/Layer/Geometry.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

typedef struct _GdkSnapshot GdkSnapshot;
typedef GdkSnapshot GtkSnapshot;
typedef struct _GskRenderNode GskRenderNode;

namespace nova::layer {

class Layer;

class LayerRenderer {
 public:
  // How many nodes were made so far: a layer's own drawing, and a layer's node with its
  // sublayers placed in it.
  struct Counters {
    std::uint64_t content_nodes = 0;
    std::uint64_t layer_nodes = 0;
  };

  LayerRenderer();
  ~LayerRenderer();
  LayerRenderer(const LayerRenderer&) = delete;
  LayerRenderer& operator=(const LayerRenderer&) = delete;

  // Appends the tree of `root`, placed by its frame in the snapshot's space, as far as it lies
  // inside `visible` (in that space).
  void render(GtkSnapshot* snapshot, Layer& root, const Rect& visible);
  // Forgets every kept node.
  void clear();

  const Counters& counters() const { return counters_; }

 private:
  struct Entry;

  // The layer's node in its own space (borrowed: the entry keeps it), or null when it draws
  // nothing; `visible` is in the same space.
  GskRenderNode* node_for(Layer& layer, const Rect& visible);
  Entry& entry_for(Layer& layer);

  std::unordered_map<const Layer*, std::unique_ptr<Entry>> entries_;
  std::uint64_t frame_ = 0;
  Counters counters_;
};

}  // namespace nova::layer
