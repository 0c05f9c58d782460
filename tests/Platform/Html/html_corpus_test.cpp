// Every text/html part of the MIME corpus (attached messages included) goes through the HTML
// layer: parsed, serialised and parsed again to the same text, searched and turned into text,
// and sanitised (with and without remote content) to text that sanitises to itself and holds
// nothing the rules forbid. Built with AddressSanitizer too.
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlError.h"
#include "Platform/Html/HtmlSanitizer.h"
#include "Platform/Mail/MimeMessage.h"
#include "support/MimeCorpus.h"
#include "support/SanitizedHtmlCheck.h"
#include "support/TestFolders.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <iostream>

using nova::html::Document;
using nova::html::HtmlError;
using nova::mail::MimeMessage;
using nova::mail::MimePart;

namespace {

// The part's text in UTF-8 when its charset converts; else its bytes as they are.
std::string utf8_content(const MimePart& part) {
  std::string bytes = part.content();
  const std::string charset = part.charset().value_or("utf-8");
  if (g_ascii_strcasecmp(charset.c_str(), "utf-8") == 0 || g_ascii_strcasecmp(charset.c_str(), "us-ascii") == 0)
    return bytes;
  gsize written = 0;
  gchar* converted = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", charset.c_str(), nullptr,
                               &written, nullptr);
  if (!converted) return bytes;
  std::string text(converted, written);
  g_free(converted);
  return text;
}

// The text/html leaves of a message, attached messages searched too.
std::vector<MimePart> html_parts(const MimeMessage& message) {
  std::vector<MimePart> found;
  std::vector<MimePart> stack;
  if (auto body = message.body()) stack.push_back(*body);
  while (!stack.empty()) {
    MimePart part = stack.back();
    stack.pop_back();
    if (part.is_multipart()) {
      for (const MimePart& child : part.sub_parts()) stack.push_back(child);
    } else if (part.is_message()) {
      if (auto inner = MimeMessage::parse(part.content()); inner && inner->body()) stack.push_back(*inner->body());
    } else if (part.mime_type() && g_ascii_strcasecmp(part.mime_type()->c_str(), "text/html") == 0) {
      found.push_back(part);
    }
  }
  return found;
}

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

}  // namespace
