// Writes a composer model back into its stored draft: recipients, subject, body, attachments and
// sender. Everything here runs inside the caller's store transaction and throws the error of the
// step that failed (what was written before stays in the transaction; the caller does not
// commit). The model handed in is changed (its unreferenced inline images dropped, new
// attachments bound to their records): hand it a copy of a window's model.
#pragma once

#include "Actions/Records/VLMComposerAddress.h"
#include "Actions/Records/VLMComposerAttachment.h"
#include "Drafts/Model/VLMComposerProxyMessage.h"
#include "Formats/Addresses/VLMRecipientType.h"
#include "Store/Entities/VLMEntities.h"

#include <vector>

class VLMComposerProxyMessageUtility {
 public:
  VLMComposerProxyMessageUtility() = delete;

  // Recipients of every kind, subject, the end of editing (end_editing 1 or more), the parsed
  // and written-out body with its whole text as snippet, the attachments the body still uses
  // linked into it, the attachment counts, the sender and the date.
  static void update_draft(const VLMLocalMessage& draft, VLMComposerProxyMessage& model,
                           nova::data::Transaction& transaction);
  // The draft's addresses of the kind after the model's list: those the model dropped leave the
  // draft (and the store, when no message uses them any more); the stored ones that stay, then
  // the new ones.
  static std::vector<VLMAddress> update_draft_addresses(const VLMLocalMessage& draft,
                                                        const VLMComposerProxyMessage& model, recipient_type type,
                                                        nova::data::Transaction& transaction);
  // The address records of the composer addresses, found or made; those that give none are left out.
  static std::vector<VLMAddress> create_draft_addresses(const std::vector<VLMComposerAddress>& addresses,
                                                        nova::data::Transaction& transaction);
  // The owner's (a message's or a signature's) attachment records after the wanted list: those
  // no longer wanted are deleted with their files, new ones made; the ones that stay, then the
  // new ones. Throws data_error::missing_attachment for an owner of another kind.
  static std::vector<VLMAttachment> update_draft_attachments(const VLMEntityHandle& owner,
                                                             const std::vector<VLMAttachment>& current,
                                                             std::vector<VLMComposerAttachment>& wanted,
                                                             nova::data::Transaction& transaction);
  // New records for the attachments, their files copied to the owner's folder; each attachment
  // is bound to its record (original_attachment_zguid).
  static std::vector<VLMAttachment> create_attachment_entities(std::vector<VLMComposerAttachment>& attachments,
                                                               const VLMEntityHandle& owner,
                                                               nova::data::Transaction& transaction);
  // The model's sender account becomes the draft's sender, with its signature, unless its mail
  // is the draft sender's. Throws draft_error::missing_sender when the account is gone.
  static void update_draft_sender(const VLMLocalMessage& draft, const VLMComposerProxyMessage& model,
                                  nova::data::Transaction& transaction);
};
