#include "Toolkit/Table/OVLTreeItem.h"

bool OVLTreeItem::is_shown() const {
  auto above = parent.lock();
  if (!above) return false;
  for (; above; above = above->parent.lock()) {
    if (!above->expanded) return false;
    if (above->root) return true;
  }
  // The chain ended without reaching the root: the node was cut off from its tree.
  return false;
}
