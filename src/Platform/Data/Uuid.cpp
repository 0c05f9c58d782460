/*
 * Builds, prints and parses 16-byte UUIDs. A new one takes its first six bytes from the wall clock
 * and the rest from a generator kept per thread, so threads share no generator state and need no
 * lock. Printing and parsing place hyphens at the same four spots, so text written here parses
 * back to the same bytes.
 */
#include "Platform/Data/Uuid.h"

#include <chrono>
#include <cstdint>
#include <random>

namespace nova::data {

namespace {

// A per-thread xoshiro256** generator seeded from the system's entropy source.
class Generator {
 public:
  Generator() {
    std::random_device device;
    for (auto& word : state_) {
      word = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }
    // The state must not be all zero: the shifts, rotations and xors would keep it zero, and
    // next() would return 0 for ever.
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;
  }
  std::uint64_t next() {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t state_[4];
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

UuidBytes new_uuid() {
  thread_local Generator generator;
  const auto ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  const std::uint64_t a = generator.next();
  const std::uint64_t b = generator.next();
  UuidBytes u{};
  // Most significant byte first: i = 0 shifts by 40 and i = 5 by 0, so comparing bytes orders
  // UUIDs by millisecond. Within one millisecond the order is random.
  for (int i = 0; i < 6; ++i) u[i] = static_cast<std::uint8_t>(ms >> (40 - 8 * i));
  for (int i = 6; i < 8; ++i) u[i] = static_cast<std::uint8_t>(a >> (8 * i));
  for (int i = 8; i < 16; ++i) u[i] = static_cast<std::uint8_t>(b >> (8 * (i - 8)));
  // Keeps the low four random bits: 0xAB becomes 0x7B.
  u[6] = static_cast<std::uint8_t>((u[6] & 0x0F) | 0x70);  // version 7
  u[8] = static_cast<std::uint8_t>((u[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return u;
}

std::string uuid_text(const UuidBytes& uuid) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(digits[uuid[i] >> 4]);
    text.push_back(digits[uuid[i] & 0x0F]);
  }
  return text;
}

std::optional<UuidBytes> parse_uuid(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  UuidBytes u{};
  size_t pos = 0;
  for (int i = 0; i < 16; ++i) {
    if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
      if (text[pos] != '-') return std::nullopt;
      ++pos;
    }
    // The length check keeps pos + 1 in range: the last byte is read at 34 and 35.
    int hi = hex_value(text[pos]);
    int lo = hex_value(text[pos + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    u[i] = static_cast<std::uint8_t>((hi << 4) | lo);
    pos += 2;
  }
  return u;
}

}  // namespace nova::data
