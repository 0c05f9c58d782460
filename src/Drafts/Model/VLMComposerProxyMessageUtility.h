// The conversions between a stored draft and its composer model, and the composer folder of an
// open draft: the editor page ("composer_render.html"), copies of the draft's attachments and the
// files the user attaches (folders zipped first). Every file placed in the folder takes one safe
// name inside it.
//
// Writing a model back into its draft (update_draft and its parts) runs inside the caller's
// store transaction and throws the error of the step that failed (what was written before stays
// in the transaction; the caller does not commit). The model handed in is changed (unreferenced
// inline images dropped, new attachments bound to their records): hand it a copy of a window's
// model.
#pragma once

#include "Actions/Records/VLMComposerAddress.h"
#include "Actions/Records/VLMComposerAttachment.h"
#include "Drafts/Model/VLMComposerMessageProtocol.h"
#include "Drafts/Model/VLMComposerProxyMessage.h"
#include "Formats/Addresses/VLMRecipientType.h"
#include "Store/Entities/VLMEntities.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class VLMHtmlManager;

class VLMComposerProxyMessageUtility {
 public:
  VLMComposerProxyMessageUtility() = delete;

  // --- Draft to model ---

  // Inside the draft's transaction: the model with a fresh (emptied) composer folder, the draft's
  // recipients and subject, its body cleaned again (a whole editor page stored by earlier
  // versions gives its editor's content) with inline images pointing at their files as the
  // model's html, and copies of its attachments. Throws the model's, the render path's
  // (render_error::missing_render_path) and the file system's errors.
  static std::shared_ptr<VLMComposerProxyMessage> create_composer_message(const VLMLocalMessage& draft);

  // Copies of the stored attachments in the folder, in order; those that cannot be copied or are
  // not downloaded are left out (logged).
  static std::vector<VLMComposerAttachment> copy_attachments(const std::vector<VLMAttachment>& attachments,
                                                             const std::filesystem::path& folder);
  static std::optional<VLMComposerAttachment> copy_attachment(const VLMAttachment& attachment,
                                                              const std::filesystem::path& folder);
  // None (logged) for an attachment not downloaded.
  static std::optional<VLMComposerAttachment> composer_attachment_from_entity(const VLMAttachment& attachment,
                                                                              const std::filesystem::path& file);

  // A file or folder the user attaches, copied (a folder zipped) into the composer folder.
  static std::optional<VLMComposerAttachment> prepare_attach(const std::filesystem::path& url, bool is_inline,
                                                             const std::optional<std::filesystem::path>& folder);
  // A folder as a zip archive in the composer folder (true), anything else unchanged (false);
  // none when the archive cannot be made.
  static std::optional<std::pair<std::filesystem::path, bool>> check_zip_folder(const std::filesystem::path& url,
                                                                              const std::filesystem::path& folder);
  // Writes the model's page into its composer folder, atomically: the "ComposerMac" template
  // (light; passed through `finish` first when given) with the editor content of the model's
  // html in place of every marker, whatever the html is (a document or a whole page gives only
  // what its editor or its body holds). The page's path. Throws render_error::missing_render_path
  // without a folder, the template's errors and the write's error.
  using PageFilter = std::function<std::string(std::string)>;
  static std::filesystem::path write_render_html(const VLMComposerMessageProtocol& model, const PageFilter& finish = {});
  static std::filesystem::path write_render_html(const VLMComposerMessageProtocol& model, VLMHtmlManager& templates,
                                                 const PageFilter& finish = {});
  // The recipient of a chosen contact; none (logged) without contact or mail.
  static std::optional<VLMComposerAddress> create_composer_contact(const VLMContact& contact);

  // --- Model to draft ---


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
