// mailto links opened through the presenter become one compose_custom command each.
#include "App/Delegate/VLMMailtoActivation.h"
#include "Actions/Manager/VLMComposerLauncher.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"

#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::string>;

TEST(MailtoActivation, EachMailtoLinkComposesToItsRecipientsWithItsSubject) {
  std::vector<VLMActionCommand> ran;
  // The handler is kept beyond this call and writes to the local list by reference, which is why
  // the last line of the test replaces it with an empty one.
  VLMMailtoActivation::install([&](VLMActionCommand command) { ran.push_back(std::move(command)); });
  struct Case {
    std::string link;
    Texts to, cc, bcc;
    // Empty when the link names no subject, which is different from an empty text.
    std::optional<std::string> subject;
  };
  // The last link covers the splitting and decoding: a comma parts two recipients, and %20 turns
  // into the space in "Two words".
  const std::vector<Case> cases = {
      {"mailto:ann@example.org?subject=Hi", {"ann@example.org"}, {}, {}, "Hi"},
      {"mailto:ann@example.org", {"ann@example.org"}, {}, {}, std::nullopt},
      {"mailto:a@example.org,b@example.org?cc=c@example.org&bcc=d@example.org&subject=Two%20words",
       {"a@example.org", "b@example.org"}, {"c@example.org"}, {"d@example.org"}, "Two words"},
  };
  for (const Case& c : cases) {
    // Cleared for each link, so a size of 1 means that this link alone ran one command.
    ran.clear();
    EXPECT_TRUE(VLMPresenterUtility::open_link(c.link)) << c.link;
    ASSERT_EQ(ran.size(), 1u) << c.link;
    EXPECT_EQ(ran[0].action_type, vlm_action_type::compose_custom);
    // The bag is dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(ran[0].composer_bag) << c.link;
    EXPECT_EQ(ran[0].composer_bag->to, c.to) << c.link;
    EXPECT_EQ(ran[0].composer_bag->cc, c.cc) << c.link;
    EXPECT_EQ(ran[0].composer_bag->bcc, c.bcc) << c.link;
    EXPECT_EQ(ran[0].composer_bag->subject, c.subject) << c.link;
  }
  // Links of other schemes never reach the compose command.
  ran.clear();
  EXPECT_FALSE(VLMPresenterUtility::open_link("file:///etc/passwd"));
  EXPECT_TRUE(ran.empty());
  VLMPresenterUtility::set_mailto_handler({});
}

}  // namespace
