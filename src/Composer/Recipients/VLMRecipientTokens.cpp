/*
 * Turns typed text into addresses and maps a caret place to an object of the field. Text is
 * trimmed and lower-cased, cut at a single kind of separator, and each piece is parsed into a mail
 * and an optional name. The caret functions walk the same mixed list of addresses and texts.
 * Nothing is kept between calls.
 */
#include "Composer/Recipients/VLMRecipientTokens.h"

#include <glib.h>

#include <array>

std::string VLMRecipientTokenizer::trim_blanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

std::string VLMRecipientTokenizer::lower(std::string_view text) {
  // g_utf8_strdown needs valid UTF-8, so for other bytes only the ASCII letters are lowered and
  // the rest stay unchanged.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    std::string ascii(text);
    for (char& c : ascii) c = static_cast<char>(g_ascii_tolower(c));
    return ascii;
  }
  gchar* folded = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string result(folded);
  g_free(folded);
  return result;
}

std::optional<VLMComposerAddress> VLMRecipientTokenizer::parse_address(std::string_view text) {
  const std::string trimmed = trim_blanks(text);
  if (trimmed.empty()) return std::nullopt;
  const std::size_t open = trimmed.find('<');
  if (open == std::string::npos) return VLMComposerAddress(lower(trimmed));
  std::string mail = trimmed.substr(trimmed.rfind('<') + 1);
  std::erase(mail, '>');
  return VLMComposerAddress(lower(trim_blanks(mail)), lower(trim_blanks(trimmed.substr(0, open))));
}

std::vector<VLMComposerAddress> VLMRecipientTokenizer::addresses_of_text(std::string_view text) {
  // Trimming comes before the choice of separator, so a tab at either end does not count as one.
  const std::string whole = lower(trim_blanks(text));
  // The first of the list that the text holds, wherever it is in the text.
  char separator = ',';
  for (char candidate : std::array<char, 5>{',', ';', '\r', '\n', '\t'}) {
    if (whole.find(candidate) != std::string::npos) {
      separator = candidate;
      break;
    }
  }
  std::vector<VLMComposerAddress> found;
  std::size_t start = 0;
  // The start may equal the size, which gives a last empty piece after a closing separator; it is
  // skipped, and the next start lies past the end.
  while (start <= whole.size()) {
    std::size_t end = whole.find(separator, start);
    if (end == std::string::npos) end = whole.size();
    const std::string piece = lower(trim_blanks(std::string_view(whole).substr(start, end - start)));
    if (!piece.empty()) {
      if (auto address = parse_address(piece)) found.push_back(*address);
    }
    start = end + 1;
  }
  return found;
}

std::vector<VLMComposerAddress> VLMRecipientTokenizer::tokenize(const VLMRecipientTokens& objects) {
  std::vector<VLMComposerAddress> result;
  for (const VLMRecipientToken& object : objects) {
    if (const auto* address = std::get_if<VLMComposerAddress>(&object)) {
      result.push_back(*address);
    } else {
      for (auto& piece : addresses_of_text(std::get<std::string>(object))) result.push_back(std::move(piece));
    }
  }
  return result;
}

// For two addresses and the text "anna", caret 5 leaves 4, then 3, then -1, so the index is 2.
// Caret 2 reaches 0 at the second address and gives 1: a place between two objects belongs to the
// one before it.
std::size_t VLMRecipientTokenizer::edited_token_index(const VLMRecipientTokens& objects, std::size_t caret) {
  const std::size_t n = objects.size();
  if (n <= 1) return 0;
  long long a = static_cast<long long>(caret);
  for (std::size_t i = 0; i < n; ++i) {
    const auto* text = std::get_if<std::string>(&objects[i]);
    const long long length = text ? static_cast<long long>(g_utf8_strlen(text->c_str(), -1)) : 1;
    const long long b = a - length;
    if (b <= 0) return i;
    a = b;
  }
  return n;
}

std::optional<std::string> VLMRecipientTokenizer::edited_token_text(const VLMRecipientTokens& objects, std::size_t caret) {
  const std::size_t index = edited_token_index(objects, caret);
  // Covers both an empty list, where the index is 0, and a caret past the last object.
  if (index >= objects.size()) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&objects[index])) return *text;
  return std::nullopt;
}

std::vector<VLMComposerAddress> VLMRecipientTokenizer::addresses(const VLMRecipientTokens& objects) {
  std::vector<VLMComposerAddress> result;
  for (const VLMRecipientToken& object : objects) {
    if (const auto* address = std::get_if<VLMComposerAddress>(&object)) result.push_back(*address);
  }
  return result;
}
