// The model of one message being written, bound to its stored local draft: there is one per
// open composer window. Made from the draft inside a store transaction; lives on the main thread.
// A copy is a snapshot for a data operation that saves it on its own queue while the panes keep
// changing the original; when no copy can be made there is none (never the live model).
#pragma once

#include "Drafts/Model/VLMComposerProxyBase.h"
#include "Platform/Data/Value.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMPreferenceData;
namespace nova::data {
class Stack;
}

class VLMComposerProxyMessage : public VLMComposerProxyBase {
 public:
  // Inside the draft's transaction. Throws VLMError draft_error::missing_sender_account when the
  // draft has no sender account. The style comes from the draft's composerStyle (0 plain,
  // 2 markdown, anything else html), the type from its composerType (a listed number, else new).
  static std::shared_ptr<VLMComposerProxyMessage> init_with_draft(const VLMLocalMessage& draft);

  // A copy made from the same draft, read again in `transaction`, with copies of the sender,
  // recipients and attachments and the same subject, html, vudo_data and vudo_other_html; no
  // composer folder, end_editing 0, both modified flags false, no listeners. Null when the draft
  // or the sender's account is gone or the draft lost its sender account (logged as
  // "VLMComposerProxyMessage mutableCopy " with the error).
  std::shared_ptr<VLMComposerProxyMessage> mutable_copy(nova::data::Transaction& transaction) const;
  // The same through a read transaction of the default stack; null without a stack.
  std::shared_ptr<VLMComposerProxyMessage> mutable_copy() const;

  std::string zguid;  // the draft's, or "None"; names the composer folder
  void set_composer_folder(std::filesystem::path folder) { composer_folder_ = std::move(folder); }
  // Set only in the copy a draft update saves; 1 or more ends the draft's editing.
  std::int16_t end_editing = 0;
  VLMShadowRef<VLMLocalMessage> draft;
  std::vector<VLMComposerAddress> to, cc, bcc, reply_to;
  nova::data::Bytes vudo_data;  // carried by copies
  std::string vudo_other_html;  // carried by copies
  std::string vudo_text;        // not carried by copies

  // VLMComposerMessageProtocol
  const VLMComposerRenderSender& sender() const override { return sender_; }
  void set_sender(VLMComposerRenderSender sender) override { sender_ = std::move(sender); }
  std::vector<VLMComposerAttachment>& attachments() override { return attachments_; }
  const std::vector<VLMComposerAttachment>& attachments() const { return attachments_; }
  const std::optional<std::filesystem::path>& composer_folder() const override { return composer_folder_; }
  const std::string& subject() const override { return subject_; }
  void set_subject(std::string subject) override { subject_ = std::move(subject); }
  const std::string& html() const override { return html_; }
  void set_html(std::string html) override { html_ = std::move(html); }
  std::vector<VLMComposerAddress> recipients_of_type(recipient_type type) const override;
  void set_recipients_of_type(recipient_type type, std::vector<VLMComposerAddress> recipients) override;
  bool is_signature_editor() const override { return false; }
  // With the shared preferences and the default stack.
  bool can_send_and_archive() override;
  bool has_recipients() const override { return to.size() + cc.size() + bcc.size() > 0; }

  // True for a reply or reply-all when "pref_send_and_archive" holds the integer 1 and the
  // draft's thread is in the inbox.
  bool can_send_and_archive(VLMPreferenceData& preferences, nova::data::Stack& stack) const;

 private:
  VLMComposerProxyMessage() = default;
  // The list of that kind, or null for from, subject and date.
  template <class Self>
  static auto list_of_type(Self& self, recipient_type type) -> decltype(&self.to);

  VLMComposerRenderSender sender_;
  std::optional<std::filesystem::path> composer_folder_;
  std::string subject_;
  std::string html_;
  std::vector<VLMComposerAttachment> attachments_;
};
