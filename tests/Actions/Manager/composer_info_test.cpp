// The opening parameters of a composer: their defaults, and a custom composer's from a bag that
// gives composer values and plain mail addresses and file paths.
#include "Actions/Manager/VLMComposerLauncher.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Goes from the plain defaults to an empty bag and then to a filled one, so that each value in the
// last part can be traced to the bag.
TEST(ComposerInfo, DefaultsAndCustomParametersFromABag) {
  const VLMComposerInfo defaults = VLMComposerInfo::init();
  EXPECT_EQ(defaults.style, composer_style::html);
  EXPECT_EQ(defaults.status, composer_status::draft);
  EXPECT_EQ(defaults.type, composer_type::new_message);
  EXPECT_FALSE(defaults.selected_folder || defaults.reply_message || defaults.editing_message);
  EXPECT_TRUE(defaults.to.empty() && defaults.cc.empty() && defaults.bcc.empty() && defaults.attachments.empty());
  EXPECT_FALSE(defaults.custom_html || defaults.custom_subject);

  const VLMComposerInfo empty = VLMComposerInfo::init_custom({}, VLMComposerInfoBag());
  EXPECT_EQ(empty.type, composer_type::custom);
  // Fields the bag leaves out stay unset.
  EXPECT_FALSE(empty.custom_html || empty.custom_subject);

  nova::test::ScratchFolder scratch;
  const std::filesystem::path log_file = scratch / "nova.log";
  // The temporary stream closes at the end of this statement, so the five bytes, four letters and
  // a newline, are on disk before the attachment's size is read.
  std::ofstream(log_file) << "line\n";
  VLMComposerInfoBag bag;
  // The ci_ lists hold composer addresses, the others plain strings. Both kinds are joined, the
  // ci_ ones first: one and one make the two recipients below.
  bag.ci_to = {VLMComposerAddress("support@x.org", "Support")};
  bag.to = {"more@x.org"};
  bag.ci_cc = {VLMComposerAddress("c@x.org")};
  bag.bcc = {"b@x.org"};
  bag.attachments = {log_file.string()};
  bag.custom_subject = "Logs";
  // Loses to custom_subject when both are given.
  bag.subject = "ignored";
  bag.text = "<p>text</p>";
  const VLMComposerInfo custom = VLMComposerInfo::init_custom({}, bag);
  ASSERT_EQ(custom.to.size(), 2u);
  EXPECT_EQ(custom.to[0].token_string(), "Support <support@x.org>");
  // An address without a name is written in angle brackets alone.
  EXPECT_EQ(custom.to[1].token_string(), "<more@x.org>");
  EXPECT_EQ(custom.cc, bag.ci_cc);
  ASSERT_EQ(custom.bcc.size(), 1u);
  ASSERT_EQ(custom.attachments.size(), 1u);
  EXPECT_EQ(custom.attachments[0].name, "nova.log");
  EXPECT_EQ(custom.attachments[0].size, 5);
  EXPECT_TRUE(custom.attachments[0].added_from_start);
  EXPECT_FALSE(custom.attachments[0].is_internal);
  EXPECT_EQ(custom.custom_subject, "Logs");
  // The bag's text becomes the HTML body unchanged.
  EXPECT_EQ(custom.custom_html, "<p>text</p>");
}

}  // namespace
