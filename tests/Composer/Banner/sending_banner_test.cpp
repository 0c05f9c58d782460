// The composer's sending banner: its label for subjects and percentages (one table), and a bound
// send: the upload's reports, the ones it ignores, a new binding that takes the progress over,
// and the Cancel button.
#include "Composer/Banner/OVLComposerSendingViewController.h"
#include "Core/Operations/VLMBaseOperation.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Store/Shadows/VLMActionShadow.h"
#include "Store/StoreFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Banner = OVLComposerSendingViewController;

TEST(SendingBannerText, CutsLongSubjectsAndAddsThePercentage) {
  const struct {
    std::string subject;
    std::optional<double> percent;
    std::string shown;
  } cases[] = {
      {"Quarterly plans review", 40, "Quarterly plans... 40%"},  // 22 characters
      {"Exactly fifteen", std::nullopt, "Exactly fifteen"},
      {"Exactly sixteen!", std::nullopt, "Exactly sixteen..."},
      {"Exactly fifteen", 99.6, "Exactly fifteen 100%"},
      {"Grüße aus München!", 5, "Grüße aus Münch... 5%"},  // characters, not bytes
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subject);
    EXPECT_EQ(Banner::label_text(c.subject, c.percent), c.shown);
  }
}

class SendingBannerTest : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    banner = std::make_shared<Banner>();
    banner->view();
  }

  std::shared_ptr<VLMActionShadow> send(const std::string& subject) {
    auto shadow = stack->perform_sync([&](nova::data::Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(std::string("ann@example.org"));
      VLMAction record = VLMActionUtility::create_action(vlm_action_type::send_draft, t);
      record.set_action_account(account);
      return VLMActionShadow::make(record);
    });
    shadow->draft_shadow = std::make_shared<VLMLocalMessageShadow>();
    shadow->draft_shadow->subject = subject;
    return shadow;
  }
  // The upload reports, from another thread as the service does; the label changes on the
  // main queue.
  void report(const std::shared_ptr<VLMActionShadow>& shadow, std::uint64_t sent, std::uint64_t expected) {
    ASSERT_TRUE(shadow->upload_progress_block);
    std::thread uploader([&] { shadow->upload_progress_block(nullptr, sent, expected); });
    uploader.join();
    nova::drain_main_queue();
  }
  std::string label() { return banner->empty_label()->text_layer->text(); }

  std::shared_ptr<Banner> banner;
};

TEST_F(SendingBannerTest, ABoundSendShowsItsSubjectAndTheUploadsProgress) {
  EXPECT_EQ(label(), "Cancel") << "before the first send";
  EXPECT_EQ(banner->empty_btn()->name(), "empty_btn");
  EXPECT_EQ(banner->empty_label()->name(), "empty_label");
  const auto first = send("Quarterly plans review");
  banner->set_action_shadow(first);
  EXPECT_EQ(label(), "Quarterly plans...");
  report(first, 0, 100);
  EXPECT_EQ(label(), "Quarterly plans...") << "a report of nothing sent changes nothing";
  report(first, 40, 100);
  EXPECT_EQ(label(), "Quarterly plans... 40%");
  report(first, 10, 0);
  EXPECT_EQ(label(), "Quarterly plans... 40%") << "nothing expected: ignored";
  report(first, 150, 100);
  EXPECT_EQ(label(), "Quarterly plans... 100%");

  const auto second = send("Short");
  banner->set_action_shadow(second);
  EXPECT_FALSE(first->upload_progress_block) << "the previous send keeps reporting";
  EXPECT_EQ(label(), "Short");
  report(second, 1, 4);
  EXPECT_EQ(label(), "Short 25%");

  banner->set_action_shadow(nullptr);
  EXPECT_FALSE(second->upload_progress_block);
  EXPECT_EQ(label(), "");
}

TEST_F(SendingBannerTest, CancelStopsTheBoundSendsOperationOnly) {
  banner->empty_btn()->click_block(*banner->empty_btn());  // nothing bound: nothing happens
  auto operation = std::make_shared<VLMBaseOperation>();
  const auto shadow = send("Plans");
  shadow->related_operation = operation;
  banner->set_action_shadow(shadow);
  banner->empty_btn()->click_block(*banner->empty_btn());
  EXPECT_TRUE(operation->is_cancelled());
  EXPECT_EQ(banner->action_shadow, shadow) << "the banner waits for the send's end";
  operation.reset();
  banner->empty_btn()->click_block(*banner->empty_btn());  // the operation is gone
}

}  // namespace
