// Every text/html part of the MIME corpus (attached messages included) goes through the HTML
// layer: parsed, serialised and parsed again to the same text, searched and turned into text,
// and sanitised (with and without remote content) to text that sanitises to itself and holds
// nothing the rules forbid. Built with AddressSanitizer too.
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlError.h"
#include "Platform/Html/HtmlSanitizer.h"
#include "Platform/Mail/MimeMessage.h"
#include "support/HtmlFixtureInputs.h"
#include "support/MimeCorpus.h"
#include "support/SanitizedHtmlCheck.h"
#include "support/TestFolders.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <iostream>
#include <random>

using nova::html::Document;
using nova::html::HtmlError;
using nova::mail::MimeMessage;
using nova::mail::MimePart;
using nova::test::html_parts;
using nova::test::utf8_content;

namespace {

TEST(HtmlCorpus, EveryHtmlPartParsesSerialisesGivesItsTextAndSanitises) {
  std::size_t pages = 0, refused = 0, images = 0, characters = 0;
  for (const auto& file : nova::test::mime_corpus_files()) {
    for (const std::string& raw : nova::test::messages_in(nova::test::read_file(file))) {
      const auto message = MimeMessage::parse(raw);
      if (!message) continue;
      for (const MimePart& part : html_parts(*message)) {
        SCOPED_TRACE(file.string());
        const std::string html = utf8_content(part);
        try {
          Document page = Document::parse(html);
          ++pages;
          const std::string once = page.serialize();
          EXPECT_EQ(Document::parse(once).serialize(), once);
          images += page.select("img").size();
          characters += page.text().size();
          for (const bool remote : {false, true}) {
            const nova::html::SanitizerPolicy policy{remote};
            const std::string clean = nova::html::sanitize(page, policy);
            EXPECT_EQ(nova::html::sanitize(clean, policy), clean) << "sanitising again changes nothing";
            EXPECT_EQ(nova::test::sanitizer_violations(clean, remote), std::vector<std::string>{});
          }
        } catch (const HtmlError& error) {
          EXPECT_EQ(error.kind(), HtmlError::Kind::not_utf8) << error.what();
          ++refused;
        }
      }
    }
  }
  std::cout << pages << " pages, " << refused << " not UTF-8, " << images << " images, " << characters
            << " characters of text\n";
  EXPECT_GE(pages, 20u);
}

// Pages of numeric references of every range (past Unicode in decimal and hexadecimal, long and
// short, with and without the semicolon; the C1 controls; other controls and noncharacters) in
// every place the tokenizer reads them (text, attribute values quoted and not, escapable raw text)
// and some where it does not, generated with a fixed seed.
std::vector<std::string> reference_pages() {
  std::mt19937 random(97);
  auto digits = [&](const char* alphabet, std::size_t size) {
    std::string number;
    const std::size_t count = 1 + random() % 24;
    for (std::size_t i = 0; i < count; ++i) number += alphabet[random() % size];
    return number;
  };
  auto reference = [&]() -> std::string {
    switch (random() % 4) {
      case 0: return "&#" + std::to_string(128 + random() % 32) + (random() % 2 ? ";" : "");
      case 1: return "&#" + std::to_string(random() % 2 ? random() % 0x20 : 0xFFFE + (random() % 17) * 0x10000) + ";";
      case 2: return "&#" + digits("0123456789", 10) + (random() % 2 ? ";" : " ");
      default: return "&#x" + digits("0123456789abcdefABCDEF", 22) + (random() % 2 ? ";" : "");
    }
  };
  const std::vector<std::pair<std::string, std::string>> places = {
      {"<p>", "</p>"},           {"<p title=\"", "\">t</p>"},  {"<a href=\"https://e.org/", "\">l</a>"},
      {"<img alt=", ">"},         {"<title>", "</title>"},      {"<textarea>", "</textarea>"},
      {"<table><tr><td>", "</table>"}, {"<pre>\n", "</pre>"},   {"<svg><desc>", "</desc></svg>"},
      {"<style>", "</style>"},    {"<!--", "-->"},              {"<p style=\"color:red", "\">s</p>"},
      {"", ""}};
  std::vector<std::string> pages;
  for (int page = 0; page < 600; ++page) {
    std::string html;
    const int pieces = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < pieces; ++i) {
      const auto& [open, close] = places[random() % places.size()];
      html += open + reference() + reference() + close;
    }
    pages.push_back(std::move(html));
  }
  return pages;
}

// Sanitised text sanitises to itself, and sanitising UTF-8 never fails: over every input of the
// fixtures and the pages of references.
TEST(HtmlCorpus, SanitisingTwiceChangesNothingOnAnyInput) {
  std::vector<nova::test::HtmlInput> inputs = nova::test::html_fixture_inputs();
  ASSERT_GT(inputs.size(), 60u);
  for (std::string& page : reference_pages()) inputs.push_back({"references", std::move(page)});
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.name + "\n" + input.html.substr(0, 2000));
    for (const bool remote : {false, true}) {
      const nova::html::SanitizerPolicy policy{remote};
      std::string once, twice;
      ASSERT_NO_THROW(once = nova::html::sanitize(input.html, policy));
      ASSERT_NO_THROW(twice = nova::html::sanitize(once, policy)) << once;
      ASSERT_EQ(twice, once);
    }
  }
}

}  // namespace
