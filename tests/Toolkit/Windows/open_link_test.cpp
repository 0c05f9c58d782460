// Which links the presenter opens, and where each goes.
#include "Platform/UI/UriLauncher.h"
#include "Toolkit/Helpers/VLMMailtoLink.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both handlers record what they get and answer true, so a test can see which of the two a link
// reached and in what form.
class OpenLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nova::ui::set_uri_launcher([this](const std::string& uri) {
      launched.push_back(uri);
      return true;
    });
    VLMPresenterUtility::set_mailto_handler([this](const VLMMailtoLink& link) {
      composed.push_back(link);
      return true;
    });
  }
  // The handlers capture this fixture and are held outside it, so they are emptied before it goes;
  // a later link would otherwise call into a destroyed object.
  void TearDown() override {
    nova::ui::set_uri_launcher({});
    VLMPresenterUtility::set_mailto_handler({});
  }
  std::vector<std::string> launched;
  std::vector<VLMMailtoLink> composed;
};

TEST_F(OpenLinkTest, WebLinksGoToTheDesktopAndMailtoToTheComposer) {
  EXPECT_TRUE(VLMPresenterUtility::open_link("https://example.org"));
  EXPECT_TRUE(VLMPresenterUtility::open_link("http://example.org"));
  // The scheme is matched in any letter case, yet the launcher receives the text exactly as given,
  // capitals and query included.
  EXPECT_TRUE(VLMPresenterUtility::open_link("HTTPS://example.org/a?b=c"));
  EXPECT_EQ(launched, (std::vector<std::string>{"https://example.org", "http://example.org", "HTTPS://example.org/a?b=c"}));
  EXPECT_TRUE(composed.empty());

  EXPECT_TRUE(VLMPresenterUtility::open_link("mailto:ann@example.org?subject=Hi"));
  ASSERT_EQ(composed.size(), 1u);
  EXPECT_EQ(composed[0].to, std::vector<std::string>{"ann@example.org"});
  EXPECT_EQ(composed[0].subject, "Hi");
  // Still the three web links: the mailto link did not go to the desktop as well.
  EXPECT_EQ(launched.size(), 3u);
}

TEST_F(OpenLinkTest, EveryOtherLinkIsRefusedWithAWarning) {
  for (const std::string uri : {"file:///etc/passwd", "smb://host/share", "javascript:alert(1)", "data:text/html,x",
                                "/usr/share/applications/org.gnome.Terminal.desktop",
                                "file:///usr/share/applications/org.gnome.Terminal.desktop", "ssh://host", ""}) {
    SCOPED_TRACE(uri);
    // A fresh capture for each link, so that the warning for an earlier one cannot satisfy the
    // check for this one.
    nova::test::LogCapture log;
    EXPECT_FALSE(VLMPresenterUtility::open_link(uri));
    EXPECT_NE(log.text().find("open_link refused"), std::string::npos);
  }
  EXPECT_TRUE(launched.empty());
  EXPECT_TRUE(composed.empty());
}

TEST_F(OpenLinkTest, WithoutAMailtoHandlerMailtoIsRefusedToo) {
  // Takes away the handler that SetUp installed, leaving mailto a known scheme with nobody to take
  // it.
  VLMPresenterUtility::set_mailto_handler({});
  nova::test::LogCapture log;
  EXPECT_FALSE(VLMPresenterUtility::open_link("mailto:ann@example.org"));
  EXPECT_NE(log.text().find("no mailto handler"), std::string::npos);
  EXPECT_TRUE(launched.empty());
}

TEST(MailtoLinkTest, RecipientsAndSubjectAreDecoded) {
  // Recipients are split at the comma and the decoded space before bob is trimmed. The "to" header
  // adds eve after the two from the path, header names match in any case, and the body and
  // fragment are left out.
  auto link = VLMMailtoLink::parse(
      "MAILTO:ann@example.org,%20bob@example.org?cc=carl@example.org&Subject=Caf%C3%A9%20menu&bcc=dee@example.org"
      "&to=eve@example.org&body=ignored#frag");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->to, (std::vector<std::string>{"ann@example.org", "bob@example.org", "eve@example.org"}));
  EXPECT_EQ(link->cc, std::vector<std::string>{"carl@example.org"});
  EXPECT_EQ(link->bcc, std::vector<std::string>{"dee@example.org"});
  EXPECT_EQ(link->subject, "Caf\xC3\xA9 menu");

  // A link without recipients still parses, to an empty list; only a wrong scheme or a broken
  // escape gives no link.
  auto bare = VLMMailtoLink::parse("mailto:");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->to.empty());
  EXPECT_FALSE(VLMMailtoLink::parse("https://example.org"));
  // "zz" is not a pair of hex digits, and one bad escape refuses the whole link instead of just
  // dropping the subject.
  EXPECT_FALSE(VLMMailtoLink::parse("mailto:ann@example.org?subject=%zz"));
}

}  // namespace
