// HTML text read as the tokenizer reads it, without building anything: start and end tags (with
// their attributes and self-closing flag), text runs, the text of raw-text elements, and doctypes.
// Comments, processing instructions and bogus comments are skipped whole, CDATA sections (where
// the caller says the current node is foreign) give their text. Tags, attributes and quotes follow
// the tokenizer's states, so that a ">" inside a quoted value or a "</style" inside a comment is
// read as the tokenizer would read it. A tag cut off by the end of the text is not a tag.
//
//   TagScanner scanner(html);
//   for (auto token = scanner.next(false); token != TagScanner::Token::end; token = scanner.next(false))
//     if (token == TagScanner::Token::start_tag && scanner.tag().name == "style")
//       scanner.read_as(ContentModel::rawtext);
//
// Every step costs time in proportion to the text it reads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nova::html::detail {

// How the tokenizer reads what follows a start tag, up to the end tag of the same name.
enum class ContentModel { rcdata, rawtext, script_data, plaintext };

struct ScannedAttribute {
  std::string_view name;   // as written
  std::string_view value;  // as written: quotes taken off, references not decoded
};

struct ScannedTag {
  bool end = false;
  bool self_closing = false;
  std::string name;  // ASCII lower case
  std::vector<ScannedAttribute> attributes;
  // Right after "</>" (an end tag without a name, which gives no token): gumbo then reads this
  // tag's name from text that starts at the "</>", so that in SVG and MathML, where it tells
  // elements apart by the names as written, it matches no other tag.
  bool misnamed = false;

  // The value of the first attribute of that name (ASCII lower case), if any.
  std::optional<std::string_view> attribute(std::string_view name) const;
};

class TagScanner {
 public:
  enum class Token {
    start_tag,
    end_tag,
    text,      // a run of text between markup (references not decoded)
    raw_text,  // the text of an element read with read_as
    doctype,   // a doctype, whole ("<!DOCTYPE html>")
    end,
  };

  explicit TagScanner(std::string_view html) : html_(html) {}

  // The next token. With `foreign` (the current node is an SVG or MathML element), "<![CDATA["
  // opens a CDATA section, whose text comes as text; elsewhere it is a bogus comment.
  Token next(bool foreign);
  // The tag of a start_tag or end_tag token.
  const ScannedTag& tag() const { return tag_; }
  // The text of a text or raw_text token.
  std::string_view text() const { return text_; }
  // Whether a text token holds anything but blanks and NULs.
  bool text_has_content() const;
  // Whether the last text token was the text of a CDATA section.
  bool cdata() const { return cdata_; }

  // After a start tag: the text up to the end tag of the same name (to the end, for plaintext)
  // is read as `model` says and comes as one raw_text token.
  void read_as(ContentModel model);

 private:
  std::size_t markup_at(std::size_t at) const;
  std::size_t read_tag(std::size_t at, bool end);
  std::size_t raw_text_end(std::size_t from) const;
  std::size_t script_data_end(std::size_t from) const;
  bool appropriate_end_tag_at(std::size_t at) const;

  std::string_view html_;
  std::size_t at_ = 0;
  ScannedTag tag_;
  std::string_view text_;
  bool cdata_ = false;
  std::optional<ContentModel> raw_;
  std::string raw_name_;
};

}  // namespace nova::html::detail
