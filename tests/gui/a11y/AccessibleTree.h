// This test program as a screen reader sees it: a helper script reads the program's accessible
// tree over AT-SPI while the main loop runs here (GTK answers the reader from it).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nova::test {

struct AccessibleNode {
  int depth = 0;
  std::string role;
  std::string name;
  std::string description;
};

class AccessibleTree {
 public:
  // Reads the tree now; empty (with the script's complaint in error()) when it could not.
  static AccessibleTree read();

  const std::vector<AccessibleNode>& nodes() const { return nodes_; }
  const std::string& error() const { return error_; }
  // The nodes of the role, in tree order.
  std::vector<AccessibleNode> with_role(const std::string& role) const;
  // The first node of the role and name, if any.
  std::optional<AccessibleNode> find(const std::string& role, const std::string& name) const;
  // The controls (buttons, fields, lists …) a reader would name by their widget class or not at
  // all; the parts of a named combo box (GTK's own) are left out.
  std::vector<AccessibleNode> unnamed_controls() const;
  // Every node as one line ("role 'name' (description)"), for failure messages.
  std::string dump() const;

 private:
  std::vector<AccessibleNode> nodes_;
  std::string error_;
};

}  // namespace nova::test
