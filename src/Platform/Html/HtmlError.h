// What the HTML layer reports: bytes that are not UTF-8 (any UTF-8 text gives a document, as a
// browser would build it), text nested deeper than the caller's bound (or that the parser cannot
// build, as too_deep), and selectors it cannot read.
#pragma once

#include <stdexcept>
#include <string>

namespace nova::html {

class HtmlError : public std::runtime_error {
 public:
  enum class Kind { not_utf8 = 1, invalid_selector = 2, too_deep = 3 };

  HtmlError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace nova::html
