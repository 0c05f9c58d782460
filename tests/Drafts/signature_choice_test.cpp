// Which of an account's signatures its messages get, which content a style uses, and which inline
// images a page no longer shows.
#include "Drafts/DraftsFixture.h"
#include "Drafts/Signatures/VLMSignatureProxySenderUtility.h"
#include "Store/Signatures/VLMSignatureUtility.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Checks three lookups behind signatures: which row an account gets, which stored body a style
// gets, and which attached images a parsed page has stopped referring to. The account cases go
// through chosen(), which makes a fresh account on each call, so rows from an earlier call cannot
// compete. The last test needs no store, only files in a scratch folder.
class SignatureChoiceTest : public VLMDraftsFixture {
 protected:
  struct Flags {
    std::int16_t gmail, by_default;
    // Doubles as the label by which a test recognises the chosen row.
    const char* html;
  };
  // A new account with those signatures; the html of the one its messages get, or "none".
  std::string chosen(const std::vector<Flags>& signatures) {
    // The rows are made and looked up in one transaction, and only a string leaves it.
    return stack->perform_sync([&](Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      for (const Flags& flags : signatures) {
        VLMSignature signature = VLMSignature::create(t);
        signature.set_signGmail(flags.gmail);
        signature.set_signDefault(flags.by_default);
        signature.set_signHtml(std::string(flags.html));
        signature.set_account(account);
      }
      const VLMSignature found = VLMSignatureUtility::account_signature(account);
      // A row found without html would give an empty string, which stays distinct from "none".
      return found ? found.signHtml().value_or("") : std::string("none");
    });
  }
};

TEST_F(SignatureChoiceTest, DefaultThenGmailThenAnyOne) {
  // The expected row is not the first, so taking the first one found would fail.
  EXPECT_EQ(chosen({{0, 0, "plain"}, {1, 1, "both"}, {1, 0, "gmail"}}), "both");
  EXPECT_EQ(chosen({{0, 0, "plain"}, {1, 0, "gmail"}}), "gmail");
  EXPECT_EQ(chosen({{0, 1, "default"}, {1, 0, "gmail"}}), "default");
  // With no flag set no order is promised, so either row passes.
  const std::string any = chosen({{0, 0, "first"}, {0, 0, "second"}});
  EXPECT_TRUE(any == "first" || any == "second") << any;
  EXPECT_EQ(chosen({}), "none");
}

TEST_F(SignatureChoiceTest, EachStyleTakesItsOwnContent) {
  stack->perform_sync([&](Transaction& t) {
    VLMSignature signature = VLMSignature::create(t);
    signature.set_signHtml(std::string("<b>Ann</b>"));
    signature.set_signText(std::string("Ann"));
    EXPECT_EQ(VLMSignatureUtility::signature_body(signature, composer_style::html), "<b>Ann</b>");
    EXPECT_EQ(VLMSignatureUtility::signature_body(signature, composer_style::plain), "Ann");
    // The row holds both html and text, yet markdown falls back to neither.
    EXPECT_EQ(VLMSignatureUtility::signature_body(signature, composer_style::markdown), std::nullopt);
    EXPECT_EQ(VLMSignatureUtility::signature_body(VLMSignature(), composer_style::html), std::nullopt);
  });
}

TEST(UnreferencedInternalAttachments, OnlyTheImagesThePageNoLongerShows) {
  nova::test::ScratchFolder scratch;
  std::vector<VLMComposerAttachment> images;
  for (const char* name : {"logo.png", "photo one.jpg"}) {
    std::ofstream(scratch / name) << "image";
    images.push_back(VLMComposerAttachment::init_with_url(scratch / name, true, true, name, true));
  }
  // One src has a prefix before the file name and the other is the bare name with a space; both
  // have to count as references.
  nova::html::Document both =
      nova::html::Document::parse("<p>Hi</p><img src=\"VUDO_ASSET_KEY/logo.png\"><img src=\"photo one.jpg\">");
  EXPECT_TRUE(VLMSignatureProxySenderUtility::unreferenced_internal_attachments(images, both).empty());

  nova::html::Document one = nova::html::Document::parse("<p>Hi</p><img src=\"photo one.jpg\">");
  const auto left = VLMSignatureProxySenderUtility::unreferenced_internal_attachments(images, one);
  // Stops the test before left[0] is read from an empty list.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, "logo.png");
}

}  // namespace
