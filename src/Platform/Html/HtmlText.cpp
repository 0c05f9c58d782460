/*
 * Two routes lead to the same plain text. text_of walks a node tree and drives a TextWriter, which
 * alone decides on blanks and line breaks. text_of_markup scans tags instead, writes a shallow
 * HTML string from them, and passes that through Document::parse back to text_of. The block
 * element table serves both routes, so a change there shifts the line breaks of each.
 */
#include "Platform/Html/HtmlText.h"

#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlWalk.h"
#include "Platform/Html/detail/AsciiCase.h"
#include "Platform/Html/detail/NodeNames.h"
#include "Platform/Html/detail/TagScanner.h"

#include <algorithm>
#include <string_view>

namespace nova::html {

namespace {

constexpr std::string_view block_elements[] = {
    "address", "article", "aside",  "blockquote", "body",    "caption", "center", "dd",     "details",
    "dialog",  "dir",     "div",    "dl",         "dt",      "fieldset", "figcaption", "figure", "footer",
    "form",    "h1",      "h2",     "h3",         "h4",      "h5",      "h6",     "header", "hgroup",
    "hr",      "html",    "legend", "li",         "listing", "main",    "menu",   "nav",    "ol",
    "p",       "pre",     "section", "summary",   "table",   "tr",      "ul"};

constexpr std::string_view skipped_elements[] = {"script", "style", "title"};
// Raw-text elements whose text a reader does not see, and those whose text shows.
constexpr std::string_view hidden_raw_text[] = {"iframe", "noembed", "noframes", "script", "style", "title"};
constexpr std::string_view shown_raw_text[] = {"textarea", "xmp"};
constexpr std::string_view preformatted_elements[] = {"pre", "textarea", "listing"};
constexpr std::string_view cell_elements[] = {"td", "th"};

using detail::is_html_one_of;

bool is_block(const Node& node) { return is_html_one_of(node, block_elements); }

// Holds a blank back as a flag until a character follows it, so that blanks at the start or end of
// a line never get written: "a", two blanks and "b" give "a b".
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
    // Drops the blank that was waiting, so the line that ends here has none at its end.
    blank_pending_ = false;
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
  }
  // Unlike end_line, this adds a newline even at the start of a line, so two br in a row leave an
  // empty line.
  void line_break() {
    blank_pending_ = false;
    put('\n');
  }
  void blank() { blank_pending_ = true; }
  void enter_preformatted() { ++preformatted_; }
  void leave_preformatted() { --preformatted_; }

  std::string finish() {
    // Blanks and newlines go from the end but only newlines from the start, so the indent of a
    // leading pre survives: "\n  x\n" becomes "  x". Output with nothing else in it is erased
    // whole, and the min() then turns npos into 0.
    const auto end = out_.find_last_not_of(" \n");
    out_.erase(end == std::string::npos ? 0 : end + 1);
    out_.erase(0, std::min(out_.find_first_not_of('\n'), out_.size()));
    return std::move(out_);
  }

 private:
  void put(char c) {
    // A blank can still be waiting here when an inline textarea follows text: "a <textarea>b"
    // gives "a b".
    if (blank_pending_ && !out_.empty() && out_.back() != '\n') out_ += ' ';
    blank_pending_ = false;
    out_ += c;
  }

  std::string out_;
  bool blank_pending_ = false;
  // A depth rather than a flag, so that leaving an inner preformatted element does not end the
  // outer one.
  int preformatted_ = 0;
};

}  // namespace

std::string text_of(const Node& node) {
  TextWriter writer;
  // walk calls the second function even for nodes whose children were skipped. The names skipped
  // below, and br, are in none of the tables it checks, so enter_preformatted and
  // leave_preformatted stay paired.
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
        // The blank is only pending, so the last cell of a row leaves none behind: the end of the
        // tr clears it.
        if (is_html_one_of(current, cell_elements)) writer.blank();
      });
  return writer.finish();
}

std::string text_of_markup(std::string_view html) {
  using detail::ContentModel;
  using Token = detail::TagScanner::Token;
  // The text as a flat document (text runs, an empty block where a line ends, br), which
  // text_of reads as it reads any other, references and all.
  std::string flat;
  // Starts true so that leading block tags add nothing, and folds runs of block tags into one
  // break: "<p>a</p><p>b</p>" becomes "a<div></div>b<div></div>", which reads as "a" and "b" on
  // two lines.
  bool line_ended = true;
  bool after_text = false;  // the flat document ends in text
  auto end_line = [&] {
    if (!line_ended) flat += "<div></div>";
    line_ended = true;
    after_text = false;
  };
  // Text that must stay text in the flat document: references kept (`decode`) or not.
  auto add_text = [&](std::string_view text, bool decode) {
    // Two runs of text that a tag parted must not join into one reference.
    if (after_text) flat += "<span></span>";
    // A "<" must not open a tag when the flat text is parsed. With `decode` off, "&lt;" is written
    // as "&amp;lt;" and so reads back as the four characters it was.
    for (char c : text) {
      if (c == '<') {
        flat += "&lt;";
      } else if (c == '&' && !decode) {
        flat += "&amp;";
      } else {
        flat += c;
      }
    }
    line_ended = false;
    after_text = true;
  };
  detail::TagScanner scanner(html);
  bool shown = false, decoded = false;  // how the raw text to come reads
  for (Token token = scanner.next(false); token != Token::end; token = scanner.next(false)) {
    const std::string& name = scanner.tag().name;
    switch (token) {
      case Token::text:
        add_text(scanner.text(), true);
        break;
      case Token::raw_text:
        if (shown) add_text(scanner.text(), decoded);
        break;
      case Token::doctype:
        break;
      case Token::start_tag:
      case Token::end_tag:
        // Start and end tags are treated alike here, so "</br>" breaks the line too. A block tag
        // right after it adds no div, as the line has ended.
        if (name == "br") {
          flat += "<br>";
          line_ended = true;
          after_text = false;
        } else if (std::find(std::begin(block_elements), std::end(block_elements), name) != std::end(block_elements)) {
          end_line();
        } else if (name == "td" || name == "th") {
          // Added at both tags of a cell; text_of folds the blanks between two cells into one.
          flat += ' ';
        }
        if (token == Token::end_tag) break;
        // The flags describe the raw text of the latest start tag, so each new one clears them
        // first.
        shown = decoded = false;
        if (std::find(std::begin(hidden_raw_text), std::end(hidden_raw_text), name) != std::end(hidden_raw_text)) {
          // Hidden elements need their content model as well, or a "<p>" inside a script would be
          // taken for a tag.
          scanner.read_as(name == "script" ? ContentModel::script_data
                                           : name == "title" ? ContentModel::rcdata : ContentModel::rawtext);
        } else if (std::find(std::begin(shown_raw_text), std::end(shown_raw_text), name) != std::end(shown_raw_text)) {
          shown = true;
          // References count in a textarea but not in xmp: "&lt;" shows as "<" in the first and as
          // written in the second.
          decoded = name == "textarea";
          scanner.read_as(decoded ? ContentModel::rcdata : ContentModel::rawtext);
        } else if (name == "plaintext") {
          shown = true;
          scanner.read_as(ContentModel::plaintext);
        }
        break;
      case Token::end:
        break;
    }
  }
  // The flat string holds only text, br and empty div and span elements, so its tree stays shallow
  // however deeply the input nests.
  return text_of(Document::parse(flat).root());
}

}  // namespace nova::html
