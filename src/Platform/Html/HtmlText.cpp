#include "Platform/Html/HtmlText.h"

#include "Platform/Html/HtmlWalk.h"
#include "Platform/Html/detail/AsciiCase.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace nova::html {

namespace {

constexpr std::string_view block_elements[] = {
    "address", "article", "aside",  "blockquote", "body",    "caption", "center", "dd",     "details",
    "dialog",  "dir",     "div",    "dl",         "dt",      "fieldset", "figcaption", "figure", "footer",
    "form",    "h1",      "h2",     "h3",         "h4",      "h5",      "h6",     "header", "hgroup",
    "hr",      "html",    "legend", "li",         "listing", "main",    "menu",   "nav",    "ol",
    "p",       "pre",     "section", "summary",   "table",   "tr"};

bool is_html_one_of(const Node& node, std::initializer_list<std::string_view> names) {
  return node.is_element() && node.name_space() == Namespace::html &&
         std::find(names.begin(), names.end(), node.name()) != names.end();
}

bool is_block(const Node& node) {
  return node.is_element() && node.name_space() == Namespace::html &&
         std::find(std::begin(block_elements), std::end(block_elements), node.name()) != std::end(block_elements);
}

class TextWriter {
 public:
  void text(std::string_view text) {
    for (char c : text) {
      if (preformatted_ > 0) {
        put(c);
      } else if (detail::is_html_space(c)) {
        blank_pending_ = true;
      } else {
        if (blank_pending_ && !out_.empty() && out_.back() != '\n') out_ += ' ';
        blank_pending_ = false;
        out_ += c;
      }
    }
  }
  // A line break unless the text is at the start of a line already.
  void end_line() {
    blank_pending_ = false;
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
  }
  void line_break() {
    blank_pending_ = false;
    put('\n');
  }
  void blank() { blank_pending_ = true; }
  void enter_preformatted() { ++preformatted_; }
  void leave_preformatted() { --preformatted_; }

  std::string finish() {
    const auto end = out_.find_last_not_of(" \n");
    out_.erase(end == std::string::npos ? 0 : end + 1);
    out_.erase(0, std::min(out_.find_first_not_of('\n'), out_.size()));
    return std::move(out_);
  }

 private:
  void put(char c) {
    if (blank_pending_ && !out_.empty() && out_.back() != '\n') out_ += ' ';
    blank_pending_ = false;
    out_ += c;
  }

  std::string out_;
  bool blank_pending_ = false;
  int preformatted_ = 0;
};

}  // namespace

std::string text_of(const Node& node) {
  TextWriter writer;
  walk(
      node,
      [&](const Node& current) {
        switch (current.kind()) {
          case NodeKind::document:
            return true;
          case NodeKind::text:
            writer.text(current.data());
            return false;
          case NodeKind::comment:
            return false;
          case NodeKind::element:
            break;
        }
        if (is_html_one_of(current, {"script", "style"})) return false;
        if (current.is_html("br")) {
          writer.line_break();
          return false;
        }
        if (is_block(current)) writer.end_line();
        if (is_html_one_of(current, {"pre", "textarea", "listing"})) writer.enter_preformatted();
        return true;
      },
      [&](const Node& current) {
        if (!current.is_element()) return;
        if (is_html_one_of(current, {"pre", "textarea", "listing"})) writer.leave_preformatted();
        if (is_block(current)) writer.end_line();
        if (is_html_one_of(current, {"td", "th"})) writer.blank();
      });
  return writer.finish();
}

}  // namespace nova::html
