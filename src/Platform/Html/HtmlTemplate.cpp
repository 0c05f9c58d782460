/*
 * Fills templates in one left-to-right scan: a match is skipped in the input and its value goes
 * straight to the output, so values are never matched. Entries keep the order of their first
 * set(), and that order decides which token wins at a shared start.
 */
#include "Platform/Html/HtmlTemplate.h"

#include <array>
#include <stdexcept>

namespace nova::html {

TemplateValues& TemplateValues::set(std::string token, std::string value) {
  // fill() reads the first byte of every token, and an empty one would also match everywhere
  // without moving the scan on.
  if (token.empty()) throw std::invalid_argument("a template token cannot be empty");
  for (auto& entry : entries_) {
    if (entry.first == token) {
      entry.second = std::move(value);
      return *this;
    }
  }
  entries_.emplace_back(std::move(token), std::move(value));
  return *this;
}

std::string TemplateValues::fill(std::string_view text) const {
  // The first bytes of the tokens, so that most places are passed over at once.
  std::array<bool, 256> starts{};
  for (const auto& entry : entries_) starts[static_cast<unsigned char>(entry.first.front())] = true;

  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;  // text before this offset is in `out`
  std::size_t at = 0;
  while (at < text.size()) {
    if (!starts[static_cast<unsigned char>(text[at])]) {
      ++at;
      continue;
    }
    const std::pair<std::string, std::string>* found = nullptr;
    for (const auto& entry : entries_) {
      // compare() clamps at the end of the text, so a token longer than what is left is merely
      // unequal.
      if (text.compare(at, entry.first.size(), entry.first) == 0) {
        found = &entry;
        break;
      }
    }
    if (!found) {
      ++at;
      continue;
    }
    out.append(text.substr(copied, at - copied));
    out += found->second;
    at += found->first.size();
    copied = at;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace nova::html
