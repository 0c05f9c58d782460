// The view of a composer model that every composer pane reads and changes (recipients, subject,
// editor, attachments, sender, send buttons). Setting a property or a recipient list does not
// mark the model modified: a pane that writes a user's change calls mark_modified itself.
#pragma once

#include "Actions/Records/VLMComposerAddress.h"
#include "Actions/Records/VLMComposerAttachment.h"
#include "Actions/Records/VLMComposerRenderSender.h"
#include "Formats/Addresses/VLMRecipientType.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class VLMComposerMessageProtocol {
 public:
  virtual ~VLMComposerMessageProtocol() = default;

  virtual composer_style style() const = 0;
  virtual composer_type type() const = 0;
  virtual const VLMComposerRenderSender& sender() const = 0;
  virtual void set_sender(VLMComposerRenderSender sender) = 0;
  // Every attachment, inline and not, in display order; changed in place by the panes.
  virtual std::vector<VLMComposerAttachment>& attachments() = 0;
  virtual const std::optional<std::filesystem::path>& composer_folder() const = 0;
  virtual const std::string& subject() const = 0;
  virtual void set_subject(std::string subject) = 0;
  // The text being written: the content of the editor's page (what "vlm_html()" gives), never
  // the page around it, which the editor writes from the template.
  virtual const std::string& html() const = 0;
  virtual void set_html(std::string html) = 0;

  virtual bool is_ever_modified() const = 0;
  // set_modified(true).
  virtual void mark_modified() = 0;
  // Applied later, on the main queue: right after the call is_modified still answers as before.
  virtual void set_modified(bool flag) = 0;
  virtual bool is_modified() const = 0;

  // to, cc, bcc or replyto; an empty list for the other kinds.
  virtual std::vector<VLMComposerAddress> recipients_of_type(recipient_type type) const = 0;
  // Replaces to, cc, bcc or replyto; does nothing for the other kinds.
  virtual void set_recipients_of_type(recipient_type type, std::vector<VLMComposerAddress> recipients) = 0;
  virtual bool is_signature_editor() const = 0;
  virtual bool can_send_and_archive() = 0;
  virtual bool has_recipients() const = 0;
};
