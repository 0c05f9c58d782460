/*
 * Turns bytes into URL-safe Base64 and back. Encoding takes three bytes at a time and then the one
 * or two left over. Decoding runs a fast loop over clean groups of four and hands the rest to a
 * tolerant loop by symbol; both use kDecode, where -1 marks a character outside the alphabets.
 */
#include "Platform/Google/Base64Url.h"

#include <array>

namespace nova::google {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::array<int8_t, 256> make_decode_table() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  // The loop above has already given 62 and 63 to '-' and '_'; these entries admit the standard
  // alphabet too.
  table['+'] = 62;
  table['/'] = 63;
  return table;
}

constexpr auto kDecode = make_decode_table();

}  // namespace

std::string base64url_encode(std::string_view bytes, bool pad) {
  std::string out;
  // Four symbols for each begun group of three: 4 bytes reserve 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46: "TWFu".
    uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One byte left gives two symbols, two give three: "M" becomes "TQ", or "TQ==" with padding.
    uint32_t n = uint8_t(bytes[i]) << 16;
    if (rest == 2) n |= uint8_t(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    if (rest == 2) out += kAlphabet[(n >> 6) & 63];
    if (pad) out.append(rest == 1 ? "==" : "=");
  }
  return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  // Whole groups of four symbols first, three bytes each; the rest (line breaks, padding, a
  // short last group, anything wrong) goes symbol by symbol.
  size_t symbols = 0;
  size_t start = 0;
  char group[3];
  for (; start + 4 <= text.size(); start += 4) {
    const int8_t a = kDecode[static_cast<unsigned char>(text[start])];
    const int8_t b = kDecode[static_cast<unsigned char>(text[start + 1])];
    const int8_t c = kDecode[static_cast<unsigned char>(text[start + 2])];
    const int8_t d = kDecode[static_cast<unsigned char>(text[start + 3])];
    // Valid values are 0 to 63, so the combined value is negative only if one of them is -1. The
    // group is then read again below, from its first symbol.
    if ((a | b | c | d) < 0) break;
    const uint32_t n = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
    group[0] = static_cast<char>(n >> 16);
    group[1] = static_cast<char>((n >> 8) & 0xFF);
    group[2] = static_cast<char>(n & 0xFF);
    out.append(group, 3);
    symbols += 4;
  }
  uint32_t buffer = 0;
  int bits = 0;
  size_t padding = 0;
  for (unsigned char c : text.substr(start)) {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    if (padding > 0) return std::nullopt;  // data after padding
    int8_t value = kDecode[c];
    if (value < 0) return std::nullopt;
    ++symbols;
    buffer = (buffer << 6) | static_cast<uint32_t>(value);
    bits += 6;
    // Bits short of a byte at the end are dropped: "TQ" carries 12, gives one byte and leaves 4.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  // A single symbol over holds only 6 bits, too few for a byte.
  if (symbols % 4 == 1 || padding > 2) return std::nullopt;
  return out;
}

}  // namespace nova::google
