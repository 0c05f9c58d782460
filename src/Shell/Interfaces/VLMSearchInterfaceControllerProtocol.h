// The search box as the interface dispatcher drives it (implemented by the toolbar's search
// field). Main thread only.
#pragma once

#include <optional>
#include <string>

class VLMSearchInterfaceControllerProtocol {
 public:
  virtual ~VLMSearchInterfaceControllerProtocol() = default;

  // Focuses the search field; with a text, puts it in the field and runs the search.
  virtual void activate_search(const std::optional<std::string>& text) = 0;
};
