/*
 * Writes the allowed part of a document tree as HTML text. One walk drives the writer: enter
 * drops, unwraps or keeps an element by its rule, the attributes of a kept element each pass a
 * rule of their own, and leave writes the end tags. While the output string grows, a ReparseWatch
 * is told what goes into it. sanitize then parses and cleans the result again, for a few rounds,
 * while the watch calls it unstable and the text still changes.
 */
#include "Platform/Html/HtmlSanitizer.h"

#include "Platform/Html/HtmlStyleFilter.h"
#include "Platform/Html/HtmlUrlPolicy.h"
#include "Platform/Html/HtmlWalk.h"
#include "Platform/Html/detail/AsciiCase.h"
#include "Platform/Html/detail/Markup.h"
#include "Platform/Html/detail/ReparseWatch.h"
#include "Platform/Html/detail/SanitizerRules.h"

namespace nova::html {

namespace {

using detail::AttributeRule;
using detail::ElementRule;

// When parsing the result again could build another tree (detail/ReparseWatch.h), the result is
// parsed and sanitised again, at most this many times in all.
constexpr int max_rounds = 4;

// The document's own elements: left out without being counted (what the head holds is judged
// element by element).
bool is_structural(const Node& element) {
  return element.is_html("html") || element.is_html("head") || element.is_html("body");
}

class SanitizingWriter {
 public:
  SanitizingWriter(const SanitizerPolicy& policy, SanitizeReport& report) : policy_(policy), report_(report) {}

  // The sanitised content of the tree; `unstable` tells whether parsing it again may give
  // another tree.
  std::string write(const Node& root) {
    walk(
        root, [&](const Node& node) { return enter(node); }, [&](const Node& node) { leave(node); });
    // The output is moved out, so a writer serves for one write; unstable() is to be asked after
    // it.
    return std::move(out_);
  }
  bool unstable() const { return watch_.unstable(); }

 private:
  bool enter(const Node& node) {
    switch (node.kind()) {
      case NodeKind::document:
        return true;
      case NodeKind::comment:
        ++report_.elements_dropped;
        return false;
      case NodeKind::text:
        write_text(node.data());
        return false;
      case NodeKind::element:
        break;
    }
    switch (detail::element_rule(node)) {
      case ElementRule::drop:
        ++report_.elements_dropped;
        return false;
      case ElementRule::unwrap:
        if (!is_structural(node)) ++report_.elements_unwrapped;
        return true;
      case ElementRule::keep:
        watch_.start(node);
        write_start_tag(node);
        return !detail::is_void_element(node);
    }
    return false;
  }

  void leave(const Node& node) {
    if (!node.is_element()) return;
    switch (detail::element_rule(node)) {
      case ElementRule::drop:
        return;
      case ElementRule::unwrap:
        return;
      case ElementRule::keep:
        // enter wrote this element's start tag and skipped its content, so no end tag may follow.
        if (detail::is_void_element(node)) return;
        watch_.end();
        // An element that closes before any text ends the check: a text "\na" after an empty pre
        // must not gain a line break.
        after_leading_newline_check_ = false;
        out_ += "</";
        out_ += node.name();
        out_ += '>';
        return;
    }
  }

  void write_text(std::string_view text) {
    if (out_.empty()) {
      // The parser drops blanks (and a byte order mark) at the start of a document.
      while (!text.empty() && (detail::is_html_space(text.front()))) text.remove_prefix(1);
      // Blanks may follow the mark, and another mark may follow them, so both are stripped in
      // turn: blank, mark, blank, "x" leaves "x".
      while (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
        while (!text.empty() && detail::is_html_space(text.front())) text.remove_prefix(1);
      }
      // Nothing is written, so out_ stays empty and the next text is trimmed as well.
      if (text.empty()) return;
    }
    watch_.text(text);
    // Right after the start tag of a pre, "\na" goes out as "\n\na"; the parser drops the first
    // break and the text keeps its own. Dropped and unwrapped elements in between write nothing
    // and leave the flag set.
    if (after_leading_newline_check_ && text.front() == '\n') out_ += '\n';
    after_leading_newline_check_ = false;
    detail::append_escaped(out_, text, false, true);
  }

  void write_start_tag(const Node& element) {
    after_leading_newline_check_ = false;
    out_ += '<';
    out_ += element.name();
    for (const Attribute& attribute : element.attributes()) write_attribute(element, attribute);
    out_ += '>';
    // The parser drops a line break right after these start tags: a text that begins with one
    // gets one more.
    after_leading_newline_check_ = detail::is_html_one_of(element, detail::leading_newline_elements);
  }

  void write_attribute(const Node& element, const Attribute& attribute) {
    std::string filtered;
    // Points at the original value unless a rule replaces it. filtered is declared outside the
    // switch so that the pointer stays valid until the value is written.
    const std::string* value = &attribute.value;
    switch (detail::attribute_rule(element.name(), attribute.name)) {
      case AttributeRule::drop:
        ++report_.attributes_dropped;
        return;
      case AttributeRule::plain:
        break;
      case AttributeRule::link:
        if (!url_allowed(attribute.value, UrlUse::link, policy_.allow_remote_content)) {
          ++report_.attributes_dropped;
          return;
        }
        break;
      case AttributeRule::image:
        if (!url_allowed(attribute.value, UrlUse::image, policy_.allow_remote_content)) {
          ++report_.attributes_dropped;
          return;
        }
        break;
      case AttributeRule::style:
        filtered = filter_style(attribute.value, policy_.allow_remote_content);
        // Counted once, however many declarations the filter took out, even when the rest of the
        // style is still written.
        if (filtered != attribute.value) ++report_.attributes_dropped;
        if (filtered.empty()) return;
        value = &filtered;
        break;
      case AttributeRule::name:
        if (detail::is_reserved_name(attribute.value)) {
          ++report_.attributes_dropped;
          return;
        }
        break;
      case AttributeRule::data:
        if (detail::is_refused_data_attribute(attribute.name)) {
          ++report_.attributes_dropped;
          return;
        }
        break;
      case AttributeRule::class_list:
        filtered = allowed_classes(attribute.value);
        // allowed_classes has already counted any reserved names. A list that holds no names at
        // all also ends here, uncounted.
        if (filtered.empty()) return;
        value = &filtered;
        break;
    }
    out_ += ' ';
    out_ += attribute.name;
    out_ += "=\"";
    detail::append_escaped(out_, *value, true, true);
    out_ += '"';
  }

  // The class list without the reserved names; as written when none was reserved.
  std::string allowed_classes(const std::string& list) {
    std::string kept;
    bool dropped = false;
    std::size_t at = 0;
    while (at < list.size()) {
      while (at < list.size() && detail::is_html_space(list[at])) ++at;
      std::size_t end = at;
      while (end < list.size() && !detail::is_html_space(list[end])) ++end;
      if (end > at) {
        const std::string_view name = std::string_view(list).substr(at, end - at);
        if (detail::is_reserved_name(name)) {
          dropped = true;
        } else {
          if (!kept.empty()) kept += ' ';
          kept += name;
        }
      }
      at = end;
    }
    // With nothing reserved the list keeps its own spacing. Otherwise the kept names are joined by
    // single blanks: "a  x  b" with x reserved becomes "a b".
    if (!dropped) {
      if (kept.empty()) return {};
      return list;
    }
    ++report_.attributes_dropped;
    return kept;
  }

  const SanitizerPolicy& policy_;
  SanitizeReport& report_;
  std::string out_;
  detail::ReparseWatch watch_;
  bool after_leading_newline_check_ = false;
};

}  // namespace

std::string sanitize(const Document& document, const SanitizerPolicy& policy, SanitizeReport* report) {
  SanitizeReport ignored;
  SanitizeReport& counts = report ? *report : ignored;
  // The caller's counts come from this pass only, so they describe the given document and not the
  // later rounds.
  SanitizingWriter first(policy, counts);
  std::string out = first.write(document.root());
  bool unstable = first.unstable();
  // The first pass counts as one of the rounds, so with a limit of 4 at most three more follow.
  for (int round = 1; unstable && round < max_rounds; ++round) {
    SanitizeReport again;
    SanitizingWriter writer(policy, again);
    // The temporary document lives until the end of this statement, which keeps its nodes valid
    // for the whole walk.
    std::string next = writer.write(Document::parse(out).root());
    // A pass that gives its own input back has settled and another would only repeat it, so equal
    // text ends the loop even when the watch still reports doubt.
    unstable = writer.unstable() && next != out;
    out = std::move(next);
  }
  return out;
}

std::string sanitize(std::string_view html, const SanitizerPolicy& policy, SanitizeReport* report) {
  return sanitize(Document::parse(html), policy, report);
}

}  // namespace nova::html
