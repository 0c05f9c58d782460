// The model of one signature being edited in the Signature pane of the preferences: the editor
// pane reads and changes it like a message being written, but it has no recipients, its style
// is html and its type new. Made from the signature row inside a store transaction; lives on the
// main thread. A copy is a snapshot for the save, which runs on its own queue while the editor
// keeps changing the original; when no copy can be made there is none (never the live model).
#pragma once

#include "Drafts/Model/VLMComposerProxyBase.h"
#include "Platform/Data/Value.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMSignatureShadow.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nova::data {
class Stack;
}

class VLMSignatureProxySender : public VLMComposerProxyBase {
 public:
  // Inside the signature's transaction: an empty model of the signature (no folder, page or
  // images). Throws VLMError data_error::missing_account when the signature has no account,
  // draft_error::missing_sender_account when no sender can be made of it.
  static std::shared_ptr<VLMSignatureProxySender> init(const VLMSignature& signature);

  // A model made again from the same signature, read in `transaction`, with copies of the
  // attachments and the same subject and html; no editing folder, both modified flags false, no
  // listeners. Null when the signature is gone or lost its account (logged as
  // "VLMSignatureProxySender mutableCopy " with the error).
  virtual std::shared_ptr<VLMSignatureProxySender> mutable_copy(nova::data::Transaction& transaction) const;
  // The same through a read transaction of the default stack; null without a stack.
  std::shared_ptr<VLMSignatureProxySender> mutable_copy() const;

  // After a save of `saved` (a copy of this model) committed: each attachment of this model that
  // the save stored as a new record is bound to that record (same file), so that the next save
  // keeps the record instead of replacing it.
  void bind_saved_attachments(const VLMSignatureProxySender& saved);

  std::shared_ptr<VLMSignatureShadow> signature_shadow;
  void set_composer_folder(std::filesystem::path folder) { composer_folder_ = std::move(folder); }
  nova::data::Bytes vudo_data;  // empty
  std::string vudo_other_html;  // empty
  std::string vudo_text;        // empty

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
  std::vector<VLMComposerAddress> recipients_of_type(recipient_type) const override { return {}; }
  void set_recipients_of_type(recipient_type, std::vector<VLMComposerAddress>) override {}
  bool is_signature_editor() const override { return true; }

 protected:
  VLMSignatureProxySender() = default;

 private:
  VLMComposerRenderSender sender_;
  std::optional<std::filesystem::path> composer_folder_;
  std::string subject_;
  std::string html_;
  std::vector<VLMComposerAttachment> attachments_;
};
