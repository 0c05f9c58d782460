// What a controller that paints its own background offers its VLMControllerDrawView.
#pragma once

#include "Toolkit/Helpers/VLMGeometry.h"

namespace Gtk {
class Snapshot;
}

class VLMControllerDrawViewProtocol {
 public:
  virtual ~VLMControllerDrawViewProtocol() = default;
  // Paints the background of `rect` (the view's bounds) into the snapshot.
  virtual void draw_background(Gtk::Snapshot& snapshot, const VLMRect& rect) = 0;
};
