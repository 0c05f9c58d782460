// Every vector of tests/fixtures/hostile-mail (see its README) through the sanitizer: its text
// stays, its active part goes, and the result is stable and clean. Built with AddressSanitizer
// too.
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlSanitizer.h"
#include "support/SanitizedHtmlCheck.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using nova::html::Document;
using nova::html::sanitize;
using nova::html::SanitizerPolicy;

namespace {

// What one corpus file has to show once sanitized. The kept strings are looked up in the text of
// the parsed result, the other two lists in its tags alone, so a word may be wanted in the text
// and barred from the markup at once: css-expression.html keeps "a css expression" and bars
// "expression".
struct Vector {
  std::vector<std::string> kept;        // text that a reader still sees
  std::vector<std::string> absent;      // markup that must be gone
  // Checked in both directions: each string has to be missing when remote content is off and
  // present when it is on, so a sanitizer that drops too much fails as well. The default lets rows
  // without remote content give two lists.
  std::vector<std::string> remote = {}; // markup that goes unless the render allows remote content
};

// The tags of sanitised HTML, its text left out (text and attribute values hold no "<" or ">"
// once escaped, so every "<" starts a tag that the next ">" ends).
std::string markup_of(const std::string& html) {
  // For "<p>a</p>" the result is "<p></p>": the tags follow one another with nothing between them.
  std::string tags;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string::npos) {
    const std::size_t end = html.find('>', at);
    // A tag without its ">" is taken up to the end of the input, so that whatever it holds is
    // still searched for forbidden markup.
    tags += html.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    if (end == std::string::npos) break;
    // The next search starts at the ">" just copied, which cannot match "<", so the loop moves
    // forward on each round.
    at = end;
  }
  return tags;
}

// Markup that no vector may keep (an attribute value cannot hold a quote once escaped, so these
// can only be tags and attributes).
const std::vector<std::string> never = {" onerror=\"", " onload=\"", " onclick=\"", "javascript:", "<script",
                                        "<iframe", "<svg", "<math", "<style", "<meta", "<base", "<link", "<object",
                                        "<embed", "<form", "<input", "<button", "<!--", " srcset=\"", " srcdoc=\"",
                                        " formaction=\""};

const std::map<std::string, Vector>& vectors() {
  // The keys are file names of the corpus. Strings are compared as plain substrings with case,
  // which is why some rows list several spellings, such as "vlm_" and "VLM_", or one as the mail
  // has it, such as "OnErRoR". A short string bars a whole family: "href" means that no link of
  // that file may survive. In css-remote.html "image-set" stands under absent, so it has to go
  // even when remote content is allowed. Rows with an empty second list still go through the never
  // list and the general checks below.
  static const std::map<std::string, Vector> table = {
      {"script-inline.html", {{"Kept: an inline script."}, {"data-hostile"}}},
      {"script-source.html", {{"Kept: a script source."}, {"hostile.js", "module.js"}}},
      {"script-in-head.html", {{"Kept: a script in the head."}, {"not shown", "data-hostile"}}},
      {"script-split-tag.html", {{"Kept: a script tag split around another."}, {"<scr"}}},
      {"handler-image-error.html", {{"Kept: an image error handler."}, {"OnErRoR"}}},
      {"handler-body-load.html", {{"Kept: a body load handler."}, {"onpageshow", "<body"}}},
      {"handler-every-form.html",
       {{"Kept: handlers on a div.", "Kept: a link with handlers.", "Kept: pointer and animation handlers.",
         "Kept: a cell handler."},
        {"onmouseover", "ondblclick", "onauxclick", "onpointerenter", "onanimationstart", "onmouseenter"}}},
      {"handler-details-toggle.html", {{"Kept: a details toggle."}, {"ontoggle"}}},
      {"handler-focus.html", {{"Kept: a focus handler."}, {"onfocus", "autofocus", "tabindex", "contenteditable"}}},
      {"handler-media.html",
       {{"Kept: video fallback.", "Kept: audio fallback.", "Kept: a picture."},
        {"<video", "<audio", "<source", "poster", "ping", "127.0.0.1"}}},
      {"handler-marquee.html", {{"Kept: a marquee start."}, {"onstart", "onfinish"}}},
      {"link-script.html", {{"Kept: a script link."}, {"href"}}},
      {"link-script-disguised.html", {{"Kept: disguised script links.", "twice encoded", "control first"}, {"href"}}},
      {"link-other-schemes.html",
       {{"Kept: links of other schemes.", "report.pdf", "Kept: mail link.", "Kept: web link."},
        {"vbscript", "data:", "file:", "novaattachment:", "nova-render:"}}},
      {"form-action.html", {{"Kept: the text of a form."}, {"Send", "<select", "<textarea", "words", "button.png"}}},
      {"svg-script.html", {{"Kept: an svg script."}, {"svg.js"}}},
      {"svg-load.html", {{"Kept: an svg load handler."}, {"<circle"}}},
      {"svg-links.html", {{"Kept: svg links and animations."}, {"<animate", "<set", "<use", "sprite.svg", "image.png"}}},
      {"math-links.html", {{"Kept: math links."}, {"<maction", "statusline"}}},
      {"image-data-svg.html", {{"Kept: data images."}, {"image/svg+xml", "text/html"}}},
      {"frames.html", {{"Kept: frames."}, {"<frame", "frame.html", "frame2.html"}}},
      {"objects.html", {{"Kept: objects and embeds."}, {"<applet", "<param", ".swf", "Hostile.class"}}},
      {"meta-refresh.html", {{"Kept: a meta refresh."}, {"refresh"}}},
      {"base.html", {{"Kept: a base address.", "relative link"}, {"target", "127.0.0.1"}}},
      {"link-stylesheet.html", {{"Kept: linked sheets."}, {"sheet.css", "prefetch"}}},
      {"css-expression.html",
       {{"Kept: a css expression.", "Kept: a commented expression.", "Kept: an escaped expression."},
        {"expression", "expr/**/ession", "pression"}}},
      {"css-remote.html",
       {{"Kept: a remote background.", "Kept: a host-relative background.", "Kept: an escaped url.",
         "Kept: an image set.", "Kept: an inline background."},
        {"image-set"},
        {"127.0.0.1", "u\\72"}}},
      {"css-remote-hidden.html",
       {{"Kept: comment marks in quoted urls.", "Kept: comment marks in unquoted urls.",
         "Kept: an opening comment mark in a url.", "Kept: an escaped bracket before a comment mark.",
         "Kept: a comment mark in a string.", "Kept: escaped url names.", "Kept: url names in any case.",
         "Kept: escapes in an address.", "Kept: a url nested in a function.", "Kept: an image set behind a comment mark.",
         "Kept: an unprefixed image set.", "Kept: an inline image behind comment marks."},
        {"set.png", "set2.png"},
        {"quoted-url.png", "bare-url.png", "unclosed.png", "escaped-bracket.png", "list.png", "escaped-name.png",
         "CASE.PNG", "escaped-address.png", "nested.png"}}},
      {"css-bindings.html",
       {{"Kept: a behaviour.", "Kept: a binding.", "Kept: a script url.", "Kept: a quoted script url."},
        {"behavior", "-moz-binding", "xbl", "vbscript", "url("}}},
      {"css-style-element.html", {{"Kept: table backgrounds.", "Kept: a style element."}, {"@import", "background"}}},
      {"page-control-names.html",
       {{"Kept: an imitation of the expander.", "Kept: an imitation of reply.", "Kept: an imitation of trash.",
         "Kept: a reserved anchor name.", "Kept: an imitation of a tile."},
        {"vlm_", "VLM_", "data-vlm", "ATTACH_", "Attach_"}}},
      {"page-control-overlay.html", {{"Kept: a fake reply button over the page."}, {}}},
      {"page-header-cover.html",
       {{"Kept: Your account is locked", "Kept: a sticky box pulled up over the header.", "Kept: the mail's own text."},
        {}}},
      {"tokens-in-body.html",
       {{"#COUNT_MESSAGES#", "#MESSAGE_CONTENTX#", "#TABLE_CONTENTX_END#", "#LABELSX#", "#SNIPPETX#", "#CSSDARKMODE#",
         "icons8-star.svg", "inbox_zero_screen.jpg", "#CONTENT_SECURITY_POLICYX#"},
        {}}},
      {"mutation-svg-style.html", {{"Kept: svg and style confusion."}, {"<img", "<a "}}},
      {"mutation-mglyph.html", {{"Kept: mglyph in a table."}, {"<mglyph", "<img", "<table"}}},
      {"mutation-mglyph-svg.html", {{"Kept: mglyph, svg and style."}, {"<mglyph", "<img", "<path"}}},
      {"mutation-table-style.html", {{"Kept: a table in svg."}, {"<desc", "<img"}}},
      {"mutation-noscript.html", {{"Kept: a noscript title."}, {"<noscript", "<img"}}},
      {"mutation-comments.html", {{"Kept: comment tricks."}, {}}},
      {"mutation-cdata.html", {{"Kept: a cdata section."}, {"CDATA"}}},
      {"mutation-nested-forms.html", {{"Kept: nested forms."}, {"<mglyph", "<img"}}},
      {"mutation-raw-text.html", {{"Kept: raw text elements."}, {"<xmp", "<noembed", "<noframes", "<textarea", "<title",
                                                                   "<template", "<plaintext"}}},
      {"mutation-heading-list.html",
       {{"Kept: a heading in a heading.", "Kept: an item in a form.", "Kept: a line after pre."}, {"span-x", "o:p"}}},
      {"cid-quote-splice.html", {{"Kept: images named by content ids that hold quotes."}, {}}},
      {"character-references.html", {{"Kept: references past Unicode and C1 controls."}, {"href", "onerror"}}},
      {"nesting-deep.html", {{"Kept: markup nested a thousand deep.", "Kept: the deepest text."}, {"onerror"}}},
  };
  return table;
}

std::filesystem::path corpus() { return nova::test::fixtures_dir() / "hostile-mail"; }

TEST(HostileMail, EveryVectorKeepsItsTextAndLosesItsActivePart) {
  // The set sorts the names, since a directory is listed in no fixed order; failures then come in
  // the same order on each run.
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(corpus()))
    if (entry.path().extension() == ".html") files.insert(entry.path().filename().string());
  // The table and the folder are compared both ways: here a row without a file, and in the loop
  // below a file without a row. Otherwise a renamed file would quietly lose its checks.
  for (const auto& [name, vector] : vectors()) EXPECT_TRUE(files.count(name)) << name << " is not in the corpus";

  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const auto found = vectors().find(name);
    // This has to stop the test, because found is dereferenced on the next line.
    ASSERT_NE(found, vectors().end()) << "every vector of the corpus has its expectations here";
    const Vector& vector = found->second;
    const std::string html = nova::test::read_file(corpus() / name);
    // Both policies run on the same input, so allowing remote content is shown to bring back just
    // that and no active markup.
    for (const bool remote : {false, true}) {
      const std::string clean = sanitize(html, SanitizerPolicy{remote});
      // The text is read by parsing the sanitized output afresh, so the check sees what a parser
      // makes of the written string and not what the sanitizer meant to write.
      const std::string text = Document::parse(clean).text();
      for (const std::string& kept : vector.kept) EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << clean;
      const std::string markup = markup_of(clean);
      for (const std::string& gone : vector.absent) EXPECT_EQ(markup.find(gone), std::string::npos) << gone << "\n" << clean;
      // Presence is compared with the policy flag, which makes one statement demand the string in
      // one pass and forbid it in the other.
      for (const std::string& remote_part : vector.remote)
        EXPECT_EQ(markup.find(remote_part) != std::string::npos, remote) << remote_part << "\n" << clean;
      for (const std::string& gone : never) EXPECT_EQ(markup.find(gone), std::string::npos) << gone << "\n" << clean;
      // Comparing with an empty list, rather than asking whether the list is empty, prints the
      // violations themselves when the test fails.
      EXPECT_EQ(nova::test::sanitizer_violations(clean, remote), std::vector<std::string>{}) << clean;
      // A second pass that changed something would mean that the output reads back as a different
      // tree from the one that was cleaned, which is how the mutation files try to bring markup
      // back. It has to use the same policy, or the remote parts would differ.
      EXPECT_EQ(sanitize(clean, SanitizerPolicy{remote}), clean) << "sanitising again changes nothing";
    }
  }
}

TEST(HostileMail, TheReadmeNamesEveryVector) {
  const std::string readme = nova::test::read_file(corpus() / "README.md");
  // This loop takes in files of any extension apart from the readme itself, so a helper file put
  // in the folder has to be described too.
  for (const auto& entry : std::filesystem::directory_iterator(corpus())) {
    const std::string name = entry.path().filename().string();
    if (name == "README.md") continue;
    // The backquotes around the name make the match exact: a longer file name that merely contains
    // this one does not count as a mention.
    EXPECT_NE(readme.find("`" + name + "`"), std::string::npos) << name;
  }
}

}  // namespace
