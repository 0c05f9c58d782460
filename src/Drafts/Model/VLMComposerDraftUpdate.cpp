/*
 * Writes the composer model back onto a stored draft inside the caller's transaction. update_draft
 * drives the rest: it brings addresses, subject, body, attachments, counts, sender and date into
 * line with the model. Addresses and attachments are compared with what is stored: what stays
 * keeps its record, what went is removed, what is new is created. A step that throws leaves
 * earlier changes in the transaction, so the caller must not commit. The model changes too: its
 * attachment list loses unused inline pictures and gains the zguids of new records.
 */
#include "Drafts/Model/VLMComposerProxyMessageUtility.h"

#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Drafts/Body/VLMDraftSafeHtml.h"
#include "Drafts/Signatures/VLMSignatureProxySenderUtility.h"
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Formats/Mime/VLMMimeAttachment.h"
#include "Formats/Mime/VLMMimeUtility.h"
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlError.h"
#include "Platform/Html/HtmlText.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Signatures/VLMSignatureUtility.h"

#include <algorithm>
#include <set>

using nova::data::Transaction;

namespace {

void unlink_address(const VLMAddress& address, const VLMMessage& draft, recipient_type type) {
  switch (type) {
    case recipient_type::to: address.remove_from_messageTo(draft); break;
    case recipient_type::cc: address.remove_from_messageCc(draft); break;
    case recipient_type::bcc: address.remove_from_messageBcc(draft); break;
    case recipient_type::replyto: address.remove_from_messageReplyTo(draft); break;
    default: break;
  }
}

// An address row can be shared by several messages and fields, so it may be deleted only when all
// five relations are empty.
bool address_unused(const VLMAddress& address) {
  return address.messageFrom_count() == 0 && address.messageTo_count() == 0 && address.messageCc_count() == 0 &&
         address.messageReplyTo_count() == 0 && address.messageBcc_count() == 0;
}

void set_draft_addresses(const VLMLocalMessage& draft, recipient_type type, const std::vector<VLMAddress>& list) {
  switch (type) {
    case recipient_type::to: draft.set_to(list); break;
    case recipient_type::cc: draft.set_cc(list); break;
    case recipient_type::bcc: draft.set_bcc(list); break;
    case recipient_type::replyto: draft.set_replyTo(list); break;
    default: break;
  }
}

// A message or a signature owning attachments; anything else is none of both.
struct AttachmentOwner {
  VLMMessage message;
  VLMSignature signature;
  explicit AttachmentOwner(const VLMEntityHandle& owner)
      : message(VLMMessage::cast(owner.object())), signature(VLMSignature::cast(owner.object())) {}
};

void remove_attachment_record(const AttachmentOwner& owner, const VLMAttachment& attachment, Transaction& t) {
  const VLMSignatureAttachment signature_attachment = VLMSignatureAttachment::cast(attachment.object());
  // A signature owner accepts only a signature attachment. A wrong pair, or an owner of neither
  // kind, stops here before anything is changed.
  if (!owner.message && !(owner.signature && signature_attachment)) throw VLMError(data_error::missing_attachment);
  // The file goes once the deletion has committed: a save that is rolled back (or never
  // commits) keeps the file its record still names.
  std::optional<std::filesystem::path> file;
  // The path is worked out from the record, so it must be read before the record is deleted. A
  // path that cannot be found is only logged: the record still goes, and no file removal is
  // queued.
  try {
    file = VLMPathUtility::get_attachment_path(attachment);
  } catch (const std::exception& error) {
    log_error(std::string("cannot delete_attachment_file ") + error.what());
  }
  if (file) {
    t.after_commit([file = std::move(*file), own_folder = attachment.own_folder() >= 1] {
      VLMPathUtility::remove_attachment_file(file, own_folder);
    });
  }
  if (owner.signature) {
    owner.signature.remove_from_signature_attachments(signature_attachment);
  } else {
    owner.message.remove_from_attachments(attachment);
  }
  t.delete_object(attachment.object());
}

// The editor's HTML, parsed with the viewer's nesting bound: what a reply quotes or what was
// pasted may come from mail. Mail nested deeper (which would hold the parser for minutes here
// and again when the message is sent) stands as its text, as the viewer shows it.
nova::html::Document parse_editor_html(const std::string& html) {
  try {
    return nova::html::Document::parse(html, VLMConfig::shared().html_max_nesting);
  } catch (const nova::html::HtmlError& error) {
    // Only the nesting error has a fallback; other parse errors go on to the caller and so end the
    // save.
    if (error.kind() != nova::html::HtmlError::Kind::too_deep) throw;
    log_error(std::string("draft html ") + error.what());
    return nova::html::Document::parse(vlm_draft_safe_html::text(nova::html::text_of_markup(html)));
  }
}

}  // namespace

std::vector<VLMAddress> VLMComposerProxyMessageUtility::create_draft_addresses(
    const std::vector<VLMComposerAddress>& addresses, Transaction& t) {
  // An address for which get_address gives a null handle is left out, so the result can be shorter
  // than the input.
  std::vector<VLMAddress> out;
  for (const VLMComposerAddress& address : addresses)
    if (VLMAddress row = VLMAddressUtility::get_address(address.mail(), address.name(), t)) out.push_back(row);
  return out;
}

// Matches rows and wanted addresses by unique id. With a and b stored and b and c wanted, b keeps
// its row, a is unlinked and c is created. The result is b, c: kept rows in stored order, then new
// ones in the model's order. The caller must set it on the draft.
std::vector<VLMAddress> VLMComposerProxyMessageUtility::update_draft_addresses(const VLMLocalMessage& draft,
                                                                               const VLMComposerProxyMessage& model,
                                                                               recipient_type type, Transaction& t) {
  const std::vector<VLMAddress> stored = VLMMimeUtility::draft_addresses(draft, type);
  const std::vector<VLMComposerAddress> wanted = model.recipients_of_type(type);
  if (stored.empty() && wanted.empty()) return {};
  std::set<std::string> wanted_ids, stored_ids;
  for (const VLMComposerAddress& address : wanted) wanted_ids.insert(address.unique_composer_addres_id());
  std::vector<VLMAddress> result;
  for (const VLMAddress& address : stored) {
    const std::string id = address.uniqueAddressId().value_or("");
    stored_ids.insert(id);
    if (wanted_ids.count(id)) {
      result.push_back(address);
      continue;
    }
    // Unlinking must come before the test: while this draft still counts, the row would look used
    // and stay in the store. A row also used in Cc or by another message survives.
    unlink_address(address, draft, type);
    if (address_unused(address)) t.delete_object(address.object());
  }
  std::vector<VLMComposerAddress> added;
  for (const VLMComposerAddress& address : wanted)
    if (!stored_ids.count(address.unique_composer_addres_id())) added.push_back(address);
  if (!added.empty()) {
    const std::vector<VLMAddress> made = create_draft_addresses(added, t);
    result.insert(result.end(), made.begin(), made.end());
  }
  return result;
}

// Makes one record per attachment, of the kind its owner needs and with the owner's date, and
// writes the new zguid back into the passed list. With an owner that is neither message nor
// signature the first attachment throws; an empty list returns without that check.
std::vector<VLMAttachment> VLMComposerProxyMessageUtility::create_attachment_entities(
    std::vector<VLMComposerAttachment>& attachments, const VLMEntityHandle& owner_handle, Transaction& t) {
  const AttachmentOwner owner(owner_handle);
  std::vector<VLMAttachment> made;
  for (VLMComposerAttachment& attachment : attachments) {
    VLMAttachment record;
    if (owner.signature) {
      VLMSignatureAttachment picture = VLMSignatureAttachment::create(t);
      picture.set_signature(owner.signature);
      picture.set_date(owner.signature.date());
      picture.set_is_signature(1);
      record = picture;
    } else if (owner.message) {
      VLMLocalAttachment local = VLMLocalAttachment::create(t);
      local.set_message(owner.message);
      local.set_date(owner.message.date());
      record = local;
    } else {
      throw VLMError(data_error::missing_attachment);
    }
    VLMAttachmentUtility::populate_local_attachment(record, attachment.is_internal, attachment.content_id,
                                                    attachment.size, attachment.name, attachment.local_url);
    attachment.original_attachment_zguid = record.zguid();
    made.push_back(record);
  }
  return made;
}

// Matches records by zguid against the keys of the wanted attachments. With records A and B and
// wanted A and x, A stays, B is removed and x gets a new record, so the result is A, x.
std::vector<VLMAttachment> VLMComposerProxyMessageUtility::update_draft_attachments(
    const VLMEntityHandle& owner_handle, const std::vector<VLMAttachment>& current,
    std::vector<VLMComposerAttachment>& wanted, Transaction& t) {
  if (current.empty() && wanted.empty()) return {};
  const AttachmentOwner owner(owner_handle);
  std::set<std::string> keys, current_ids;
  for (const VLMComposerAttachment& attachment : wanted) keys.insert(attachment.attachment_key());
  std::vector<VLMAttachment> result;
  for (const VLMAttachment& attachment : current) {
    const std::string zguid = attachment.zguid();
    current_ids.insert(zguid);
    if (keys.count(zguid)) {
      result.push_back(attachment);
    } else {
      remove_attachment_record(owner, attachment, t);
    }
  }
  std::vector<std::size_t> fresh_at;
  std::vector<VLMComposerAttachment> fresh;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (current_ids.count(wanted[i].attachment_key())) continue;
    fresh_at.push_back(i);
    fresh.push_back(wanted[i]);
  }
  if (!fresh.empty()) {
    const std::vector<VLMAttachment> made = create_attachment_entities(fresh, owner_handle, t);
    // In that example x sits at index 1 of wanted, so fresh_at is {1} and fresh[0] returns there.
    // Without this copy the caller's list would lack the zguid of the new record.
    for (std::size_t i = 0; i < fresh.size(); ++i) wanted[fresh_at[i]] = fresh[i];
    result.insert(result.end(), made.begin(), made.end());
  }
  return result;
}

void VLMComposerProxyMessageUtility::update_draft_sender(const VLMLocalMessage& draft,
                                                         const VLMComposerProxyMessage& model, Transaction& t) {
  const auto& shadow = model.sender().account_shadow;
  const VLMAccount account = shadow ? shadow->account.in(t) : VLMAccount();
  // Reached without a shadow, or when its account cannot be resolved in this transaction.
  if (!account) throw VLMError(draft_error::missing_sender);
  const VLMAccount current = draft.sender();
  const auto current_mail = current ? current.mail() : std::nullopt;
  // Senders are compared by mail. An unchanged one returns here, so the draft keeps its present
  // signature; a new one brings its own signature with it.
  if (current_mail == account.mail()) return;
  draft.set_sender(account);
  draft.set_signature(VLMSignatureUtility::account_signature(account));
}

void VLMComposerProxyMessageUtility::update_draft(const VLMLocalMessage& draft, VLMComposerProxyMessage& model,
                                                  Transaction& t) {
  for (recipient_type type : {recipient_type::to, recipient_type::cc, recipient_type::bcc, recipient_type::replyto})
    set_draft_addresses(draft, type, update_draft_addresses(draft, model, type, t));
  draft.set_subject(model.subject());
  if (model.end_editing >= 1) draft.set_local_editing_draft(0);
  draft.set_html(model.html());

  nova::html::Document document = parse_editor_html(model.html());
  try {
    const std::string text = document.text();
    draft.set_snippet(text);
    draft.set_html(document.serialize());
  } catch (const std::exception& error) {
    log_error(std::string("cannot extract text from html ") + error.what());
  }

  // Inline pictures the text no longer refers to leave the model's list before the records are
  // compared, so that update_draft_attachments finds them unwanted and deletes their records.
  // Attachments that are not internal are not tested.
  std::vector<VLMComposerAttachment> internal;
  for (const VLMComposerAttachment& attachment : model.attachments())
    if (attachment.is_internal) internal.push_back(attachment);
  if (!internal.empty()) {
    const std::vector<VLMComposerAttachment> unused =
        VLMSignatureProxySenderUtility::unreferenced_internal_attachments(internal, document);
    auto& list = model.attachments();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const VLMComposerAttachment& a) {
                                return std::find(unused.begin(), unused.end(), a) != unused.end();
                              }),
               list.end());
  }

  const std::vector<VLMAttachment> kept = update_draft_attachments(draft, draft.attachments(), model.attachments(), t);
  draft.set_attachments(kept);

  // Linking needs the stored records, so it comes after update_draft_attachments; its result
  // replaces the HTML set earlier.
  std::vector<VLMMimeAttachment> linked;
  for (const VLMAttachment& attachment : kept) linked.emplace_back(attachment);
  draft.set_html(VLMMimeUtility::link_attachments_to_html(document, linked));

  // Whatever is not marked with exactly 1 counts as internal. Three kept attachments, one of them
  // external, give 1 external, 2 internal, 3 in all and 3 downloaded.
  const auto external = std::count_if(kept.begin(), kept.end(), [](const VLMAttachment& a) { return a.external() == 1; });
  draft.set_attachmentExternalCount(static_cast<std::int16_t>(external));
  draft.set_attachmentInternalCount(static_cast<std::int16_t>(kept.size() - external));
  draft.set_attachmentCount(static_cast<std::int16_t>(kept.size()));
  draft.set_attachmentDownloadedCount(static_cast<std::int16_t>(kept.size()));

  update_draft_sender(draft, model, t);
  draft.set_date(t.now());
}
