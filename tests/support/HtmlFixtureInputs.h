// Every HTML input of the test fixtures, as UTF-8 text: the hostile-mail vectors, every text/html
// part of the MIME corpus and of the invitations (attached messages searched too), and the HTML
// bodies of the HTML corpus, each in the charset it declares. Inputs whose charset does not
// convert are left out (the store keeps message HTML as UTF-8).
#pragma once

#include "Platform/Mail/MimeMessage.h"
#include "support/MimeCorpus.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nova::test {

struct HtmlInput {
  std::string name;  // where it comes from
  std::string html;
  bool hostile = false;  // written to attack, not real mail
};

// The bytes in UTF-8 when the charset converts; nothing otherwise.
inline std::optional<std::string> utf8_from(const std::string& bytes, const std::string& charset) {
  if (g_ascii_strcasecmp(charset.c_str(), "utf-8") == 0 || g_ascii_strcasecmp(charset.c_str(), "us-ascii") == 0) {
    if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return std::nullopt;
    return bytes;
  }
  gsize written = 0;
  gchar* converted = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", charset.c_str(), nullptr,
                               &written, nullptr);
  if (!converted) return std::nullopt;
  std::string text(converted, written);
  g_free(converted);
  return text;
}

// The part's text in UTF-8 when its charset converts; else its bytes as they are.
inline std::string utf8_content(const nova::mail::MimePart& part) {
  const std::string bytes = part.content();
  return utf8_from(bytes, part.charset().value_or("utf-8")).value_or(bytes);
}

// The text/html leaves of a message, attached messages searched too.
inline std::vector<nova::mail::MimePart> html_parts(const nova::mail::MimeMessage& message) {
  using nova::mail::MimeMessage;
  using nova::mail::MimePart;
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

// The charset an HTML file's meta element names ("charset=…"), UTF-8 when it names none.
inline std::string declared_charset(const std::string& html) {
  const std::string lower = [&] {
    std::string text = html.substr(0, 4096);
    for (char& c : text) c = g_ascii_tolower(c);
    return text;
  }();
  const std::size_t at = lower.find("charset=");
  if (at == std::string::npos) return "utf-8";
  std::size_t start = at + 8;
  while (start < lower.size() && (lower[start] == '"' || lower[start] == '\'')) ++start;
  std::size_t end = start;
  while (end < lower.size() && (g_ascii_isalnum(lower[end]) || lower[end] == '-' || lower[end] == '_')) ++end;
  return end > start ? lower.substr(start, end - start) : "utf-8";
}

inline std::vector<std::filesystem::path> files_below(const std::filesystem::path& folder, const char* extension) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

inline const std::vector<HtmlInput>& html_fixture_inputs() {
  static const std::vector<HtmlInput> inputs = [] {
    std::vector<HtmlInput> found;
    const std::filesystem::path fixtures = fixtures_dir();
    for (const auto& file : files_below(fixtures / "hostile-mail", ".html"))
      found.push_back({file.filename().string(), read_file(file), true});
    std::vector<std::filesystem::path> messages = mime_corpus_files();
    for (const auto& file : files_below(fixtures / "invites", ".eml")) messages.push_back(file);
    for (const auto& file : messages) {
      for (const std::string& raw : messages_in(read_file(file))) {
        const auto message = nova::mail::MimeMessage::parse(raw);
        if (!message) continue;
        for (const nova::mail::MimePart& part : html_parts(*message)) {
          std::string html = utf8_content(part);
          if (g_utf8_validate(html.data(), static_cast<gssize>(html.size()), nullptr))
            found.push_back({file.string(), std::move(html)});
        }
      }
    }
    for (const char* extension : {".html", ".htm"}) {
      for (const auto& file : files_below(fixtures / "html-corpus", extension)) {
        const std::string bytes = read_file(file);
        if (auto html = utf8_from(bytes, declared_charset(bytes))) found.push_back({file.string(), std::move(*html)});
      }
    }
    return found;
  }();
  return inputs;
}

}  // namespace nova::test
