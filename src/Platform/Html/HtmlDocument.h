// An HTML document parsed by gumbo (HTML5's parsing rules, as browsers apply them) and copied
// into a tree of our own that can be changed: the html, head and body elements are always there,
// whether the text wrote them or not.
//
//   Document page = Document::parse(html);                 // HtmlError when not UTF-8
//   Document mail = Document::parse(html, 512);            // and when nested deeper than 512
//   for (Node* img : page.select("img")) img->set_attribute("src", "cid:1");
//   std::string out = page.serialize();
//
//   page.remove_head();                                     // and remove(node) for any subtree
//   Document quotes = Document::empty();
//   quotes.append_child(quotes.root(), *page.select_first(".gmail_quote"));
//
// Every walk over the tree keeps its own stack, so any depth of nesting is handled. A document is
// used from one thread at a time.
#pragma once

#include "Platform/Html/HtmlNode.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nova::html {

class Document {
 public:
  // Throws HtmlError (not_utf8) when the bytes are not UTF-8; any UTF-8 text gives a document.
  static Document parse(std::string_view html);
  // The same for text from outside (mail): throws HtmlError (too_deep) when the text nests
  // elements more than `max_depth` deep (see HtmlNesting.h), found before anything is built,
  // for building the tree costs time that grows with the square of its depth; and the same when
  // it holds markup that gumbo cannot build (it would end the process).
  static Document parse(std::string_view html, std::size_t max_depth);
  // A document that holds its document node only: no doctype, html, head or body element.
  static Document empty();

  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  // The document node: the doctype's owner and the parent of the html element.
  Node& root();
  const Node& root() const;
  // The name of the document's doctype ("html"), when it has one.
  const std::optional<std::string>& doctype() const;
  // The html element's head and body, when it has them (nothing in an empty document, nor after
  // remove_head).
  Node* head();
  Node* body();

  // Takes the node out of the document with everything below it. Throws std::invalid_argument
  // for the document node, and for a node of another document or one already taken out.
  void remove(Node& node);
  // Removes the head element, when there is one; false when there is none.
  bool remove_head();
  // Appends a copy of `subtree` (a node of this or any other document, not a document node) as
  // the last child of `parent`, an element or the document node of this document, and returns
  // the copy. Throws std::invalid_argument otherwise, and when `parent` lies inside `subtree`.
  Node& append_child(Node& parent, const Node& subtree);

  // The elements that match a selector, in document order (see HtmlSelector.h). Throws
  // HtmlError (invalid_selector) for a selector it cannot read.
  std::vector<Node*> select(std::string_view selector);
  // The first of them, found in the tree as it is now; nullptr when none matches.
  Node* select_first(std::string_view selector);
  // The whole document as HTML text (see HtmlSerializer.h).
  std::string serialize() const;
  // The document's text (see HtmlText.h).
  std::string text() const;

 private:
  explicit Document(std::unique_ptr<DocumentTree> tree);
  std::unique_ptr<DocumentTree> tree_;
};

}  // namespace nova::html
