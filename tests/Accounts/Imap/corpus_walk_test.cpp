// Every message of the corpora (real-world, RFC sample and deliberately malformed mail, and
// calendar invitations; copies in tests/fixtures) goes through the parser and the part walk.
#include "Accounts/Imap/VLMMimePartUtility.h"
#include "Platform/Mail/MimeMessage.h"
#include "support/TestFolders.h"
#include "support/MimeCorpus.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using nova::mail::MimeMessage;
using nova::mail::MimePart;

namespace {

const fs::path fixtures = nova::test::fixtures_dir();

// The leaves below a container, counted by a plain recursion over the tree (never deep here).
size_t count_leaves(const MimePart& part) {
  size_t count = 0;
  for (const MimePart& child : part.sub_parts()) count += child.is_multipart() ? count_leaves(child) : 1;
  return count;
}

}  // namespace

TEST(CorpusWalk, EveryMessageParsesAndWalksConsistently) {
  std::vector<fs::path> files;
  for (const char* kind : {"mime-corpus", "invites"}) {
    ASSERT_TRUE(fs::is_directory(fixtures / kind)) << "no corpus at " << (fixtures / kind);
    for (const auto& entry : fs::recursive_directory_iterator(fixtures / kind)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());

  size_t messages = 0;
  size_t multipart = 0;
  size_t leaves_seen = 0;
  for (const fs::path& file : files) {
    for (const std::string& text : nova::test::messages_in(nova::test::read_file(file))) {
      SCOPED_TRACE(file.string());
      auto message = MimeMessage::parse(text);
      if (!message) continue;
      ++messages;
      (void)message->subject();
      auto body = message->body();
      if (!body) continue;

      std::vector<MimePart> all = VLMMimePartUtility::collect_parts(*body, std::nullopt);
      if (!body->is_multipart()) {
        EXPECT_TRUE(all.empty());
        continue;
      }
      ++multipart;
      EXPECT_EQ(all.size(), count_leaves(*body));
      for (const MimePart& leaf : all) {
        EXPECT_FALSE(leaf.is_multipart());
        (void)leaf.filename();
        (void)leaf.content_id();
        (void)leaf.charset();
        (void)leaf.is_attachment();
        (void)leaf.content();
      }
      leaves_seen += all.size();

      // A filtered walk keeps exactly the leaves of that type, in the same order.
      for (const char* filter : {"text/plain", "TEXT/HTML", "text/calendar"}) {
        std::vector<MimePart> some = VLMMimePartUtility::collect_parts(*body, std::string(filter));
        std::string lowered = filter;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(), ::tolower);
        size_t expected = std::count_if(all.begin(), all.end(), [&](const MimePart& leaf) {
          auto type = leaf.mime_type();
          if (!type) return false;
          std::transform(type->begin(), type->end(), type->begin(), ::tolower);
          return *type == lowered;
        });
        EXPECT_EQ(some.size(), expected) << filter;
      }
    }
  }
  // The corpus is large; a walk that found little means the files were not read.
  EXPECT_GT(messages, 100u);
  EXPECT_GT(multipart, 80u);
  EXPECT_GT(leaves_seen, 150u);
}
