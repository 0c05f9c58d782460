/*
 * Parses a selector into a type, class names and attribute tests, and finds the elements that pass
 * all of them. Selector::parse drives a Reader, a cursor over the text that throws when a name or
 * a closing quote is missing. matches then judges one node by itself, without looking at its
 * parent or children. select and select_first apply it over the tree in the same order, one
 * gathering the matches, the other stopping at the first.
 */
#include "Platform/Html/HtmlSelector.h"

#include "Platform/Html/HtmlError.h"
#include "Platform/Html/HtmlWalk.h"
#include "Platform/Html/detail/AsciiCase.h"

namespace nova::html {

namespace {

// Letters, digits, "-", "_" and every non-ASCII character.
bool is_name_character(char c) {
  // char may be signed, so the byte is compared as unsigned; the bytes of non-ASCII characters
  // could otherwise read as negative.
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

[[noreturn]] void refuse(std::string_view text, const char* why) {
  throw HtmlError(HtmlError::Kind::invalid_selector, "invalid selector \"" + std::string(text) + "\": " + why);
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool done() const { return at_ >= text_.size(); }
  // The null character at the end makes take fail there for each character the parser asks for.
  char peek() const { return done() ? '\0' : text_[at_]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++at_;
    return true;
  }
  void skip_spaces() {
    while (!done() && detail::is_html_space(peek())) ++at_;
  }
  std::string name() {
    const std::size_t start = at_;
    while (!done() && is_name_character(peek())) ++at_;
    if (at_ == start) refuse(text_, "a name is missing");
    return std::string(text_.substr(start, at_ - start));
  }
  // A bare value holds name characters only: [src=cid:1] is refused at the colon and needs quotes.
  // A quoted value runs to the next quote of the same kind, has no escapes and may be empty.
  std::string value() {
    const char quote = peek();
    if (quote != '"' && quote != '\'') return name();
    const std::size_t start = ++at_;
    const std::size_t end = text_.find(quote, start);
    if (end == std::string_view::npos) refuse(text_, "a quote is not closed");
    at_ = end + 1;
    return std::string(text_.substr(start, end - start));
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool has_class(const Node& node, std::string_view wanted) {
  const std::optional<std::string> list = node.attribute("class");
  if (!list) return false;
  std::size_t at = 0;
  while (at < list->size()) {
    while (at < list->size() && detail::is_html_space((*list)[at])) ++at;
    std::size_t end = at;
    while (end < list->size() && !detail::is_html_space((*list)[end])) ++end;
    // Whole names are compared with case, so "quote" matches neither "quoted" nor "Quote".
    if (end > at && std::string_view(*list).substr(at, end - at) == wanted) return true;
    at = end;
  }
  return false;
}

}  // namespace

Selector Selector::parse(std::string_view text) {
  Selector selector;
  Reader reader(text);
  if (reader.done()) refuse(text, "it is empty");
  // "img.inline[alt='a b']" gives the type img, the class inline and a test that alt equals "a b".
  if (is_name_character(reader.peek())) selector.type_ = detail::ascii_lower(reader.name());
  while (!reader.done()) {
    if (reader.take('.')) {
      selector.classes_.push_back(reader.name());
    } else if (reader.take('#')) {
      selector.attributes_.push_back({"id", reader.name()});
    } else if (reader.take('[')) {
      reader.skip_spaces();
      std::string name = reader.name();
      reader.skip_spaces();
      if (!reader.take('=')) refuse(text, "an attribute test needs \"=\" and a value");
      reader.skip_spaces();
      std::string value = reader.value();
      reader.skip_spaces();
      if (!reader.take(']')) refuse(text, "\"]\" is missing");
      // Worked out before the name is moved into the test.
      const bool ignore_case = detail::equal_ignoring_ascii_case(name, "type");
      selector.attributes_.push_back({std::move(name), std::move(value), ignore_case});
    } else {
      refuse(text, "only type, .class, #id and [attr=value] are understood");
    }
  }
  return selector;
}

bool Selector::matches(const Node& node) const {
  if (!node.is_element()) return false;
  // An empty type matches any element. Case is ignored because SVG names keep their capitals while
  // type_ is lower case.
  if (!type_.empty() && !detail::equal_ignoring_ascii_case(node.name(), type_)) return false;
  for (const std::string& wanted : classes_)
    if (!has_class(node, wanted)) return false;
  for (const AttributeTest& test : attributes_) {
    const std::optional<std::string> value = node.attribute(test.name);
    if (!value) return false;
    if (test.ignore_case ? !detail::equal_ignoring_ascii_case(*value, test.value) : *value != test.value) return false;
  }
  return true;
}

std::vector<Node*> select(Node& root, const Selector& selector) {
  std::vector<Node*> found;
  walk(
      root,
      [&](Node& node) {
        if (selector.matches(node)) found.push_back(&node);
        // Children are visited below a match too, so nested matches are found.
        return true;
      },
      [](Node&) {});
  return found;
}

Node* select_first(Node& root, const Selector& selector) {
  std::vector<Node*> stack{&root};
  while (!stack.empty()) {
    Node* node = stack.back();
    stack.pop_back();
    if (selector.matches(*node)) return node;
    const auto& children = node->children();
    // Pushed from last to first, so that the first child is popped next and its subtree is
    // searched before its siblings: document order.
    for (std::size_t i = children.size(); i > 0; --i) stack.push_back(children[i - 1]);
  }
  return nullptr;
}

}  // namespace nova::html
