#include "Platform/Html/HtmlText.h"

#include "Platform/Html/HtmlWalk.h"
#include "Platform/Html/detail/AsciiCase.h"
#include "Platform/Html/detail/NodeNames.h"

#include <algorithm>
#include <string_view>

namespace nova::html {

namespace {

constexpr std::string_view block_elements[] = {
    "address", "article", "aside",  "blockquote", "body",    "caption", "center", "dd",     "details",
    "dialog",  "dir",     "div",    "dl",         "dt",      "fieldset", "figcaption", "figure", "footer",
    "form",    "h1",      "h2",     "h3",         "h4",      "h5",      "h6",     "header", "hgroup",
    "hr",      "html",    "legend", "li",         "listing", "main",    "menu",   "nav",    "ol",
    "p",       "pre",     "section", "summary",   "table",   "tr"};

constexpr std::string_view skipped_elements[] = {"script", "style", "title"};
constexpr std::string_view preformatted_elements[] = {"pre", "textarea", "listing"};
constexpr std::string_view cell_elements[] = {"td", "th"};

using detail::is_html_one_of;

bool is_block(const Node& node) { return is_html_one_of(node, block_elements); }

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
        if (is_html_one_of(current, skipped_elements)) return false;
        if (current.is_html("br")) {
          writer.line_break();
          return false;
        }
        if (is_block(current)) writer.end_line();
        if (is_html_one_of(current, preformatted_elements)) writer.enter_preformatted();
        return true;
      },
      [&](const Node& current) {
        if (!current.is_element()) return;
        if (is_html_one_of(current, preformatted_elements)) writer.leave_preformatted();
        if (is_block(current)) writer.end_line();
        if (is_html_one_of(current, cell_elements)) writer.blank();
      });
  return writer.finish();
}

}  // namespace nova::html
