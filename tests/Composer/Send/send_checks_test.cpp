// The questions before a send, as one table over messages: which alert each message gets, with
// which texts and buttons, and whether the send goes on for the scripted answer. The alerts go
// through the alert hook, answered from the script.
#include "Composer/Send/VLMComposerProxyMessageCheckSendUtility.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Core/Preferences/VLMPreferenceKeys.h"
#include "Platform/UI/Alert.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Checks = VLMComposerProxyMessageCheckSendUtility;

// A message being written, in memory: what the checks read of it.
class CheckedMessage : public VLMComposerMessageProtocol {
 public:
  composer_style style() const override { return composer_style::html; }
  composer_type type() const override { return composer_type::new_message; }
  const VLMComposerRenderSender& sender() const override { return sender_; }
  void set_sender(VLMComposerRenderSender sender) override { sender_ = std::move(sender); }
  std::vector<VLMComposerAttachment>& attachments() override { return attachments_; }
  const std::optional<std::filesystem::path>& composer_folder() const override { return folder_; }
  const std::string& subject() const override { return subject_; }
  void set_subject(std::string subject) override { subject_ = std::move(subject); }
  const std::string& html() const override { return html_; }
  void set_html(std::string html) override { html_ = std::move(html); }
  bool is_ever_modified() const override { return false; }
  void mark_modified() override {}
  void set_modified(bool) override {}
  bool is_modified() const override { return false; }
  // A kind that was never set gives an empty list, so a message with only reply-to addresses has
  // nothing under to, cc and bcc.
  std::vector<VLMComposerAddress> recipients_of_type(recipient_type type) const override {
    const auto found = recipients_.find(type);
    return found == recipients_.end() ? std::vector<VLMComposerAddress>{} : found->second;
  }
  void set_recipients_of_type(recipient_type type, std::vector<VLMComposerAddress> recipients) override {
    recipients_[type] = std::move(recipients);
  }
  bool is_signature_editor() const override { return false; }
  bool can_send_and_archive() override { return false; }
  // Stays false whatever recipients are set. CcOnly and BccOnly expect no alert all the same, so a
  // check that relied on this answer would fail them.
  bool has_recipients() const override { return false; }

 private:
  VLMComposerRenderSender sender_;
  std::vector<VLMComposerAttachment> attachments_;
  std::optional<std::filesystem::path> folder_;
  std::string subject_;
  std::string html_;
  std::map<recipient_type, std::vector<VLMComposerAddress>> recipients_;
};

// One alert as the responder received it. Equality covers the texts and the buttons in their
// order, since the scripted answers are positions in that button list.
struct Shown {
  std::string message;
  std::string detail;
  std::vector<std::string> buttons;
  friend bool operator==(const Shown&, const Shown&) = default;
};

// Lets a failed comparison print the alert as text, for example {No recipients / Please specify at
// least one recipient. / [Dismiss]}.
std::ostream& operator<<(std::ostream& out, const Shown& shown) {
  out << "{" << shown.message << " / " << shown.detail << " /";
  for (const auto& button : shown.buttons) out << " [" << button << "]";
  return out << "}";
}

const Shown no_recipients{"No recipients", "Please specify at least one recipient.", {"Dismiss"}};
const Shown confirm_sender{"Confirm Sender", "This message will be sent with a@x.org", {"Confirm", "Cancel"}};
const Shown empty_subject{"Empty Subject", "Your message has an empty subject.", {"Send Anyway", "Dismiss"}};
const Shown big_attachments{"Attachments size",
                            // GLib writes its sizes with a no-break space.
                            "Attachments size is 5.0\u00a0MB. Are you sure you want to send this message?",
                            {"Send Anyway", "Dismiss"}};

struct Case {
  const char* name;
  std::vector<recipient_type> recipients;  // one address of each kind listed
  std::string subject;
  std::optional<std::string> default_sender;  // none: the key removed
  std::vector<std::int64_t> attachment_sizes;
  // 0 is the first button of the alert and 1 the second; -1 stands for an alert closed without a
  // button, as in EmptySubjectClosed.
  std::vector<int> answers;  // the buttons pressed, in order
  std::vector<Shown> shown;
  bool goes_on;
};

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the struct as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SendChecksTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    nova::ui::set_alert_responder([this](const nova::ui::AlertContent& content, bool) {
      shown.push_back({content.message, content.detail, content.buttons});
      EXPECT_EQ(content.style, nova::ui::AlertStyle::warning);
      // Once the script has run out the answer is -1, so an alert the case did not expect is not
      // confirmed by accident. With {0, 1} the first alert gets 0, the second 1 and a third -1.
      const int button = answers.empty() ? -1 : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return button;
    });
  }
  void TearDown() override {
    // The responder captures this fixture, so it has to go before the fixture is destroyed.
    nova::ui::set_alert_responder(nullptr);
    // The preferences are shared by the whole process; the last case's sender choice would
    // otherwise still hold in the tests that follow.
    VLMPreferenceData::shared().set_value(vlm_pref::default_sender, std::string(vlm_pref::sender_selected_account));
    VLMPreferenceData::shared().wait_until_idle();
  }

  std::vector<Shown> shown;
  std::vector<int> answers;
};

// The alerts as the composer's sheets would show them, through the alert hook.
void ask_through_hook(const nova::ui::AlertContent& content, nova::ui::AlertCompletion answer) {
  nova::ui::show_alert(content, nullptr, std::move(answer));
}

TEST_P(SendChecksTest, AsksWhatTheMessageNeedsAndGoesOnOnlyWhenAnswered) {
  const Case& c = GetParam();
  auto message = std::make_shared<CheckedMessage>();
  auto sender = std::make_shared<VLMAccountShadow>();
  sender->mail = "a@x.org";
  message->set_sender(VLMComposerRenderSender(sender));
  for (const recipient_type type : c.recipients) message->set_recipients_of_type(type, {VLMComposerAddress("b@x.org")});
  message->set_subject(c.subject);
  // Only the size is filled in and no file stands behind it, so the size check has to work from
  // this field.
  for (const std::int64_t size : c.attachment_sizes) {
    VLMComposerAttachment attachment;
    attachment.size = size;
    message->attachments().push_back(attachment);
  }
  // A case without a default sender stores the integer 0, a value that is not a string, and
  // SenderNotAText expects no question from it.
  VLMPreferenceData::shared().set_value(vlm_pref::default_sender,
                                        c.default_sender ? VLMPreferenceValue(*c.default_sender) : VLMPreferenceValue(std::int64_t{0}));
  VLMPreferenceData::shared().wait_until_idle();
  answers = c.answers;

  std::optional<bool> result;
  // The completion must run before this call returns, as the result is read straight after it with
  // no waiting. An empty result means it never ran, which is kept apart from a refused send.
  Checks::check_recipients(message, &ask_through_hook, [&](bool ok) {
    EXPECT_FALSE(result) << "the completion ran twice";
    result = ok;
  });
  ASSERT_TRUE(result) << "the completion never ran";
  EXPECT_EQ(*result, c.goes_on);
  // Compares the full list, so a missing, extra or misplaced alert fails the case even when the
  // outcome is right.
  EXPECT_EQ(shown, c.shown);
}

const std::vector<recipient_type> to{recipient_type::to};
// One byte below the limit. {under - 1, 1} adds up to 4,999,999 and raises no alert; {under, 1}
// adds up to 5,000,000 and does. The check thus goes by the sum of the attachments, and the limit
// itself already asks.
constexpr std::int64_t under = 4'999'999;

// EveryQuestionInOrder fixes the order sender, subject, attachments. Button 0 lets the send go on
// in those three alerts, but in the recipients alert it is Dismiss and the send stops. The last
// argument names each test after its row, so the names must differ and stay valid as test names.
INSTANTIATE_TEST_SUITE_P(
    Messages, SendChecksTest,
    ::testing::Values(
        Case{"NoRecipients", {}, "Hi", "pref_selected_accont", {}, {0}, {no_recipients}, false},
        Case{"ReplyToOnly", {recipient_type::replyto}, "Hi", "pref_selected_accont", {}, {0}, {no_recipients}, false},
        Case{"CcOnly", {recipient_type::cc}, "Hi", "pref_selected_accont", {}, {}, {}, true},
        Case{"BccOnly", {recipient_type::bcc}, "Hi", "pref_selected_accont", {}, {}, {}, true},
        Case{"AskedSenderCancelled", to, "Hi", "pref_ask", {}, {1}, {confirm_sender}, false},
        Case{"AskedSenderConfirmed", to, "Hi", "pref_ask", {}, {0}, {confirm_sender}, true},
        Case{"SenderAnAddress", to, "Hi", "a@x.org", {}, {}, {}, true},
        Case{"SenderLastUsed", to, "Hi", "pref_last_used", {}, {}, {}, true},
        Case{"SenderNotAText", to, "Hi", std::nullopt, {}, {}, {}, true},
        Case{"EmptySubjectSentAnyway", to, "", "pref_selected_accont", {}, {0}, {empty_subject}, true},
        Case{"EmptySubjectDismissed", to, "", "pref_selected_accont", {}, {1}, {empty_subject}, false},
        Case{"EmptySubjectClosed", to, "", "pref_selected_accont", {}, {-1}, {empty_subject}, false},
        Case{"AttachmentsJustUnder", to, "Hi", "pref_selected_accont", {under - 1, 1}, {}, {}, true},
        Case{"AttachmentsAtTheLimitSentAnyway", to, "Hi", "pref_selected_accont", {under, 1}, {0}, {big_attachments}, true},
        Case{"AttachmentsAtTheLimitDismissed", to, "Hi", "pref_selected_accont", {5'000'000}, {1}, {big_attachments}, false},
        Case{"EveryQuestionInOrder", to, "", "pref_ask", {5'000'000}, {0, 0, 0},
             {confirm_sender, empty_subject, big_attachments}, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SendChecksWithoutWindow, AComposerInNoWindowStopsAtTheFirstQuestion) {
  auto message = std::make_shared<CheckedMessage>();
  std::optional<bool> result;
  // The message has no recipients, so a question is due at once. With no window to show it on, the
  // completion still runs before the call returns, with false.
  Checks::check_recipients(message, Checks::sheet_on(nullptr), [&](bool ok) { result = ok; });
  ASSERT_TRUE(result);
  EXPECT_FALSE(*result);
}

}  // namespace
