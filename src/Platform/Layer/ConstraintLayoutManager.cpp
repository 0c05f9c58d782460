/*
 * Places the sublayers of one layer by solving their constraints depth first. For each sublayer,
 * the solver reads every constraint's source, which places a named sibling before its frame is
 * used, and gathers the results per axis. Each axis then yields an origin and an extent, and the
 * frame is set if it differs. Marks shared across the recursion make sure a sublayer is handled
 * once per run.
 */
#include "Platform/Layer/ConstraintLayoutManager.h"

#include "Platform/Layer/Constraint.h"
#include "Platform/Layer/Layer.h"

#include <optional>
#include <unordered_map>

namespace nova::layer {

namespace {

double attribute_of(const Rect& r, ConstraintAttribute attribute) {
  switch (attribute) {
    case ConstraintAttribute::min_x: return r.min_x();
    case ConstraintAttribute::mid_x: return r.mid_x();
    case ConstraintAttribute::max_x: return r.max_x();
    case ConstraintAttribute::width: return r.width();
    case ConstraintAttribute::min_y: return r.min_y();
    case ConstraintAttribute::mid_y: return r.mid_y();
    case ConstraintAttribute::max_y: return r.max_y();
    case ConstraintAttribute::height: return r.height();
  }
  return 0;
}

// The constrained values of one axis: min, mid, max and size.
struct Axis {
  std::optional<double> min, mid, max, size;

  // The new origin and extent from the current ones.
  std::pair<double, double> resolve(double origin, double extent) const {
    // The extent is settled first because placing by mid or max depends on it. With mid 30 and max
    // 50 the extent is 2 * 20 = 40 and the origin 30 - 20 = 10. With max 50 alone and a current
    // extent of 20, the origin is 30. A given size wins over a pair, so with min, max and size the
    // max has no effect.
    if (size) {
      extent = *size;
    } else if (min && max) {
      extent = *max - *min;
    } else if (min && mid) {
      extent = 2 * (*mid - *min);
    } else if (mid && max) {
      extent = 2 * (*max - *mid);
    }
    if (min) {
      origin = *min;
    } else if (mid) {
      origin = *mid - extent / 2;
    } else if (max) {
      origin = *max - extent;
    }
    return {origin, extent};
  }
};

class Solver {
 public:
  explicit Solver(Layer& superlayer) : superlayer_(superlayer) {
    for (const auto& sublayer : superlayer.sublayers()) {
      // Among siblings of the same name the first is kept, as try_emplace does not overwrite.
      // Unnamed sublayers cannot be sources.
      if (!sublayer->name().empty()) named_.try_emplace(sublayer->name(), sublayer.get());
    }
  }

  void place_all() {
    for (const auto& sublayer : superlayer_.sublayers()) place(*sublayer);
  }

 private:
  enum class Mark { placing, placed };

  void place(Layer& layer) {
    // Returns for both marks. When A and B refer to each other, placing A places B, and B's
    // request for A ends here, so B reads A's old frame and the recursion stops.
    if (marks_.count(&layer)) return;
    marks_[&layer] = Mark::placing;
    Axis x, y;
    for (const auto& constraint : layer.constraints()) {
      auto source = source_rect(constraint->source_name());
      if (!source) continue;
      // With a source width of 200, scale 0.5 and offset -10, the value is 90.
      double value = attribute_of(*source, constraint->source_attribute()) * constraint->scale() + constraint->offset();
      switch (constraint->attribute()) {
        case ConstraintAttribute::min_x: x.min = value; break;
        case ConstraintAttribute::mid_x: x.mid = value; break;
        case ConstraintAttribute::max_x: x.max = value; break;
        case ConstraintAttribute::width: x.size = value; break;
        case ConstraintAttribute::min_y: y.min = value; break;
        case ConstraintAttribute::mid_y: y.mid = value; break;
        case ConstraintAttribute::max_y: y.max = value; break;
        case ConstraintAttribute::height: y.size = value; break;
      }
    }
    // Sublayers without constraints keep the frame they have.
    if (!layer.constraints().empty()) {
      Rect frame = layer.frame();
      auto [left, width] = x.resolve(frame.min_x(), frame.width());
      auto [top, height] = y.resolve(frame.min_y(), frame.height());
      Rect placed{left, top, width, height};
      // An unchanged frame is not set again.
      if (placed != frame) layer.set_frame(placed);
    }
    marks_[&layer] = Mark::placed;
  }

  std::optional<Rect> source_rect(const std::string& name) {
    // Tested before the siblings, so a sibling called "superlayer" cannot be reached as a source.
    if (name == Constraint::superlayer_name) return superlayer_.bounds();
    auto it = named_.find(name);
    if (it == named_.end()) return std::nullopt;
    // Must come before the frame is read, or the constraint would use the sibling's place from
    // before this layout.
    place(*it->second);
    return it->second->frame();
  }

  Layer& superlayer_;
  std::unordered_map<std::string, Layer*> named_;
  std::unordered_map<const Layer*, Mark> marks_;
};

}  // namespace

void ConstraintLayoutManager::layout_sublayers(Layer& layer) { Solver(layer).place_all(); }

}  // namespace nova::layer
