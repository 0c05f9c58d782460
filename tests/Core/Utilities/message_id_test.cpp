/*
 * Checks the Message-ID text: "etPan.", three lower-case hex numbers split by dots, an @ and a
 * host. The generating calls read the live time and process id, so their ids are matched by
 * pattern. The tables use message_id_from, which takes each part as an argument, so whole ids can
 * be compared.
 */
#include "Core/Utilities/VLMMessageIdUtility.h"
#include "Platform/System/DeviceInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>

using ::testing::MatchesRegex;

TEST(MessageId, SenderDomainReplacesTheHost) {
  std::string id = VLMMessageIdUtility::generateMessageId("alice@b.example");
  EXPECT_TRUE(std::regex_match(id, std::regex(R"(^etPan\.[0-9a-f]+\.[0-9a-f]+\.[0-9a-f]+@b\.example$)"))) << id;

  // The third number is this process, the first the time.
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(id, parts, std::regex(R"(etPan\.([0-9a-f]+)\.([0-9a-f]+)\.([0-9a-f]+)@.*)")));
  EXPECT_EQ(std::stoul(parts[3].str(), nullptr, 16), static_cast<unsigned long>(getpid()));
  EXPECT_NEAR(static_cast<double>(std::stol(parts[1].str(), nullptr, 16)), static_cast<double>(time(nullptr)), 5);
  // Below 2^31, so the number would also fit a signed 32-bit integer.
  EXPECT_LT(std::stoul(parts[2].str(), nullptr, 16), 1ul << 31);

  // Both calls share the process id and usually the second, so the middle number has to differ.
  EXPECT_NE(VLMMessageIdUtility::generateMessageId("alice@b.example"),
            VLMMessageIdUtility::generateMessageId("alice@b.example"));
}

TEST(MessageId, DomainRules) {
  struct Case {
    const char* sender;
    const char* expected_host;  // nullptr: the host name stays
  };
  const std::string long_domain = "abcdefghij.abcdefghij.abcdefghij.example";  // 45 characters
  const Case cases[] = {
      {"nobody", nullptr},
      {"alice@", nullptr},
      {"", nullptr},
      {"a@first@second", "first"},
      {"@b.example", "b.example"},
  };
  for (const Case& c : cases) {
    // Numbers are printed without 0x or padding: 0x1f becomes "1f". For "a@first@second" the host
    // is the piece between the two @ signs.
    std::string id = VLMMessageIdUtility::message_id_from(0x65a1b2c3, 0x1f, 0x2a, "myhost.local", c.sender);
    EXPECT_EQ(id, std::string("etPan.65a1b2c3.1f.2a@") + (c.expected_host ? c.expected_host : "myhost.local"))
        << c.sender;
  }
  std::string id = VLMMessageIdUtility::message_id_from(1, 2, 3, "h", "x@" + long_domain);
  EXPECT_EQ(id, "etPan.1.2.3@" + long_domain.substr(0, 30));
  // A cut never splits a character: 29 ASCII letters and a two-byte letter are 30 characters.
  std::string wide = std::string(29, 'a') + "\xC3\xA9" + "bc";
  // The limit counts characters, so 31 bytes remain here. "bc" is a literal of its own because b
  // and c would otherwise extend the \xA9 escape.
  EXPECT_EQ(VLMMessageIdUtility::message_id_from(1, 2, 3, "h", "x@" + wide),
            "etPan.1.2.3@" + std::string(29, 'a') + "\xC3\xA9");
}

TEST(MessageId, SenderWithoutDomainKeepsTheMachinesHostName) {
  std::string id = VLMMessageIdUtility::generate_message_id("nobody");
  std::string host = nova::device::host_name().value_or("localhost");
  EXPECT_THAT(id, MatchesRegex("etPan\\.[0-9a-f]+\\.[0-9a-f]+\\.[0-9a-f]+@.*"));
  EXPECT_EQ(id.substr(id.find('@') + 1), host);
}
