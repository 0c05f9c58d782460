/*
 * Pins the results of small text helpers against fixed values: hex parsing, MD5 and SHA-256
 * digests, and decimal formatting.
 */
#include "Core/Utilities/VLMDecimalText.h"
#include "Core/Utilities/VLMHexNumber.h"
#include "Core/Utilities/VLMMd5.h"
#include "Core/Utilities/VLMSha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(HexNumber, ReadsWholeHexTextAndGivesZeroForAnythingElse) {
  struct Case {
    const char* text;
    uint64_t expected;
  };
  // Overflow is judged by value, not by length: both seventeen-digit texts are read in full, but
  // one is 1 and the other is 2^64, one above the largest uint64_t. Zero also stands for
  // unreadable text, so a caller cannot tell "0" from a failed parse.
  const Case cases[] = {
      {"ff", 255},
      {"FF", 255},
      {"1", 1},
      {"18c2e3f4a5b6c7d8", 0x18c2e3f4a5b6c7d8ull},  // a Gmail id
      {"ffffffffffffffff", UINT64_MAX},
      {"00000000000000001", 1},    // leading zeros do not overflow
      {"", 0},
      {"xyz", 0},
      {"12g", 0},                  // not the whole text
      {" ff", 0},
      {"-1", 0},
      {"+1", 0},
      {"0x10", 0},
      {"10000000000000000", 0},    // seventeen digits: above 64 bits
  };
  for (const Case& c : cases) EXPECT_EQ(hex_number(c.text), c.expected) << '"' << c.text << '"';
  // An absent optional counts as unreadable text and gives zero as well.
  EXPECT_EQ(hex_uint64(std::optional<std::string>()), 0u);
  EXPECT_EQ(hex_uint64(std::optional<std::string>("a")), 10u);
  EXPECT_EQ(hex_uint64(std::string("ff")), 255u);
  EXPECT_EQ(hex_uint64("ff"), 255u);
}

TEST(Md5, GivesTheRfcDigests) {
  auto hex = [](const std::array<uint8_t, 16>& digest) {
    std::string text;
    // Two hex digits and the NUL that snprintf writes after them.
    char byte[3];
    for (uint8_t b : digest) {
      std::snprintf(byte, sizeof byte, "%02x", b);
      text += byte;
    }
    return text;
  };
  EXPECT_EQ(hex(md5("")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(hex(md5("abc")), "900150983cd24fb0d6963f7d28e17f72");
  // The two UTF-8 bytes of the letter are hashed as they stand, whether they come from a literal
  // or a std::string.
  EXPECT_EQ(hex(md5("J\xC3\xBCrgen@b.example")), hex(md5(std::string("J\xC3\xBCrgen@b.example"))));
}

TEST(Sha256, GivesTheStandardDigestsInLowerCaseHex) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(DecimalText, ShortestFormKeepsOneDigitAfterThePoint) {
  // A whole number still gets ".0", so 64 reads "64.0", while 0.1 is not spelled out to its full
  // binary expansion.
  EXPECT_EQ(shortest_decimal_text(64), "64.0");
  EXPECT_EQ(shortest_decimal_text(13), "13.0");
  EXPECT_EQ(shortest_decimal_text(13.5), "13.5");
  EXPECT_EQ(shortest_decimal_text(0.1), "0.1");
  EXPECT_EQ(shortest_decimal_text(0), "0.0");
}
