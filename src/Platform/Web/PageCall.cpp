/*
 * Builds the script text of a page call and interprets what a page answers. An argument passes
 * through a shape check, a number check, the JSON dump and base64 in that order, and a failure on
 * the way becomes a PageCallError. The decoder accepts just what the encoder can produce.
 */
#include "Platform/Web/PageCall.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>

namespace nova::web {

namespace {

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every number of the tree finite; JSON has no NaN or infinity.
bool only_finite_numbers(const nlohmann::json& value) {
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  if (value.is_structured()) {
    for (const auto& member : value) {
      if (!only_finite_numbers(member)) return false;
    }
  }
  return true;
}

// The alphabet inverted: 'A' gives 0 and '/' gives 63, while -1 marks each byte outside it, '='
// included.
std::array<int, 256> base64_values() {
  std::array<int, 256> values{};
  values.fill(-1);
  for (std::size_t i = 0; i < kBase64Alphabet.size(); ++i) values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<int>(i);
  return values;
}

}  // namespace

std::string page_call_script(std::string_view function, const nlohmann::json* argument) {
  std::string script(function);
  if (!argument) return script + "();";
  if (!argument->is_object() && !argument->is_array()) {
    throw PageCallError("a page function's argument is an object or an array");
  }
  // Has to come before the dump, which writes NaN and infinity as null without reporting anything.
  if (!only_finite_numbers(*argument)) throw PageCallError("a page function's argument holds a number that is not finite");
  std::string json;
  try {
    json = argument->dump();  // strict: a text that is not UTF-8 throws
  } catch (const nlohmann::json::exception& error) {
    throw PageCallError(std::string("a page function's argument cannot be serialised: ") + error.what());
  }
  return script + "('" + base64_encode(json) + "')";
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts keep bytes from 0x80 up from sign-extending over their neighbours. "Man" packs to
    // 0x4D616E, which splits into 19, 22, 5, 46: "TWFu".
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64Alphabet[n >> 18 & 63];
    out += kBase64Alphabet[n >> 12 & 63];
    out += kBase64Alphabet[n >> 6 & 63];
    out += kBase64Alphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two bytes remain, set at the top of the 24 bits with zeros below: "M" gives "TQ==",
    // "Ma" gives "TWE=".
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64Alphabet[n >> 18 & 63];
    out += kBase64Alphabet[n >> 12 & 63];
    out += rest == 2 ? kBase64Alphabet[n >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  static const std::array<int, 256> values = base64_values();
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // Counts two at most; a third '=' is treated as data and fails the table look-up.
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Only the last group of four may be short, so an '=' in an earlier one is rejected as data.
    const std::size_t data = last ? 4 - padding : 4;
    unsigned n = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      int value = 0;
      if (j < data) {
        value = values[static_cast<unsigned char>(text[i + j])];
        if (value < 0) return std::nullopt;
      }
      // Padding shifts in zeros, which keeps the data bytes at the same positions as in a full
      // group.
      n = n << 6 | static_cast<unsigned>(value);
    }
    out += static_cast<char>(n >> 16 & 0xFF);
    if (data > 2) out += static_cast<char>(n >> 8 & 0xFF);
    if (data > 3) out += static_cast<char>(n & 0xFF);
    // Bits past the data must be zero (one encoding per text).
    if (data == 2 && (n & 0xFFFF) != 0) return std::nullopt;
    // Three characters carry 18 bits for 16 of data: "TWE=" passes, but "TWF=" leaves 0x40 in the
    // low byte and is refused.
    if (data == 3 && (n & 0xFF) != 0) return std::nullopt;
  }
  return out;
}

void js_result_to_bool(const std::optional<std::string>& json, const std::optional<std::string>& error,
                       const std::function<void(bool, std::optional<std::string>)>& completion) {
  if (!completion) return;
  // Tested first, so an error wins even when a result came with it.
  if (error) return completion(false, error);
  if (!json) return;
  if (*json == "true") return completion(true, std::nullopt);
  if (*json == "false") return completion(false, std::nullopt);
}

}  // namespace nova::web
