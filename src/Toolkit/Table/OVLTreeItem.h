// One node of an outline's tree: the delegate's object it stands for, its place in the tree
// (parent, children, depth) and whether it is expanded and may collapse. The outline's invisible
// root is the only node with `root` set and without an object.
#pragma once

#include "Core/Operations/VLMValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OVLTreeItem {
 public:
  bool root = false;
  // The children are shown (when every node above is expanded too).
  bool expanded = true;
  // A click on the node's row collapses or expands it.
  bool collapsable = false;
  // The root 0, its children 1, their children 2 …
  std::int64_t indent = 0;
  std::weak_ptr<OVLTreeItem> parent;
  std::vector<std::shared_ptr<OVLTreeItem>> my_childrens;
  // The delegate's object; absent for the root.
  VLMValue object;

  // "OVLTreeItem " and the object's text ("nil" for none).
  std::string description() const { return "OVLTreeItem " + object.text(); }
  // The parent and every node above it exist and are expanded.
  bool is_shown() const;
};
