/*
 * Makes the local drafts the composer edits: new ones, replies and forwards, copies of stored
 * drafts, and duplicates for another sender. create_draft branches on the type: an editor request
 * reopens a local draft or copies another message, and the other types go through
 * create_reply_draft. Everything runs in the caller's transaction, and missing entities are
 * reported by throwing VLMError. Some of these throws come after the draft row was inserted, so
 * the caller has to abandon the transaction on an error if no half-made draft is to remain.
 */
#include "Drafts/Create/VLMDraftUtility.h"

#include "Actions/Subjects/VLMSubjectPrefixes.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Core/Preferences/VLMPreferenceKeys.h"
#include "Core/Utilities/VLMHexNumber.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Core/Utilities/VLMMessageIdUtility.h"
#include "Drafts/Body/VLMComposerContentBag.h"
#include "Drafts/Body/VLMDraftHtmlUtility.h"
#include "Drafts/Create/VLMDraftRecipients.h"
#include "Drafts/Model/VLMComposerProxyMessageUtility.h"
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/Data/Uuid.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Queries/VLMAccountQueryUtility.h"
#include "Store/Signatures/VLMSignatureUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <algorithm>
#include <cctype>
#include <set>

using nova::data::Key;
using nova::data::Transaction;

namespace {

std::string draft_upper_uuid() {
  std::string text = nova::data::uuid_text(nova::data::new_uuid());
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The lambda takes unsigned char because tolower is undefined for negative values, which bytes
// above 127 become where char is signed.
std::string draft_lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Only spaces and tabs are cut, so line ends stay; a text of nothing else gives an empty string.
// Once a first kept character is found, the search for the last one cannot fail.
std::string trim_spaces_tabs(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Starts a draft row with a random Gmail message id of its own. The caller still has to give it an
// account, sender, folder, date and Message-ID.
VLMLocalMessage insert_local_draft(Transaction& t) {
  VLMLocalMessage draft = VLMLocalMessage::create(t);
  draft.set_local_draft(1);
  draft.set_local_editing_draft(1);
  draft.set_gmailMessageId(draft_upper_uuid());
  draft.set_messageType(1);
  return draft;
}

void set_composer_values(const VLMLocalMessage& draft, const VLMComposerInfo& info) {
  draft.set_composerType(raw_value(info.type));
  draft.set_composerStyle(raw_value(info.style));
  draft.set_composerStatus(raw_value(info.status));
}

// Links the draft to a thread of the account and takes that thread's Gmail id.
void attach_to_thread(const VLMLocalMessage& draft, const VLMAccount& account, Transaction& t) {
  const VLMThread thread = VLMThreadUtility::add_message_to_thread(account, draft, t).first;
  // Without a thread the draft keeps what it had, which for a reply is the thread and ids taken
  // from its source.
  if (!thread) return;
  draft.set_thread(thread);
  draft.set_gmailThreadId(thread.gmailThreadId());
  draft.set_threadId(hex_uint64(thread.gmailThreadId()));
}

// A fresh Message-ID of the sender's address, without angle brackets, as its stored row.
void set_new_message_id(const VLMLocalMessage& draft, const VLMAccount& sender, Transaction& t) {
  const auto mail = sender.mail();
  if (!mail) throw VLMError(draft_error::missing_sender_mail);
  std::string text = VLMMessageIdUtility::generate_message_id(*mail);
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '<' || c == '>'; }), text.end());
  // A row that already holds this id is reused, so that no second row is added for the same
  // Message-ID.
  VLMMessageId row = VLMMessageId::fetch_one(t, VLMMessageId::request().where(Key("messageId") == text));
  if (!row) {
    row = VLMMessageId::create(t);
    row.set_messageId(text);
  }
  draft.set_messageId(row);
}

// Copies the source's downloaded attachments (the inline ones only, unless `with_external`)
// onto the draft; one whose file cannot be placed is logged and left behind. The names of the
// ones it would have copied but were not downloaded.
std::vector<std::string> carry_attachments(const VLMLocalMessage& draft, const VLMMessage& source, bool with_external,
                                           Transaction& t) {
  std::vector<std::string> not_downloaded;
  for (const VLMAttachment& attachment : VLMMessageUtility::filter_attachments(source, 0, 0)) {
    const bool external = attachment.external() == 1;
    // This comes before the download test, so a reply does not report external files as missing
    // that it would not have carried anyway.
    if (external && !with_external) continue;
    const std::string name = attachment.name().value_or(vlm_localized("Unknow"));
    if (attachment.downloaded() != 1) {
      not_downloaded.push_back(name);
      continue;
    }
    std::filesystem::path file;
    // The path is looked up before the copy is created, so a failure here leaves no attachment row
    // without a file.
    try {
      file = VLMPathUtility::get_attachment_path(attachment);
    } catch (const std::exception& error) {
      log_error(std::string("draft migrating internal attachment ") + error.what());
      continue;
    }
    VLMLocalAttachment copy = VLMLocalAttachment::create(t);
    copy.set_message(draft);
    // The draft's date must be set before the attachments are carried, as both create_reply_draft
    // and copy_draft do.
    copy.set_date(draft.date());
    VLMAttachmentUtility::populate_local_attachment(copy, !external, attachment.contentId().value_or(""),
                                                    attachment.size(), name, file);
  }
  return not_downloaded;
}

// Turns the given recipients into stored address rows, in their order. An empty row and an
// exception have the same outcome: that one recipient is dropped and the rest are kept.
std::vector<VLMAddress> composer_addresses(const std::vector<VLMComposerAddress>& list, Transaction& t) {
  std::vector<VLMAddress> out;
  for (const VLMComposerAddress& address : list) {
    try {
      if (VLMAddress row = VLMAddressUtility::get_address(address.mail(), address.name(), t)) out.push_back(row);
    } catch (const std::exception&) {
      // A recipient that gives no record is left out.
    }
  }
  return out;
}

// The member pointer lets one loop serve To, Cc and Bcc. An absent list adds nothing, as for a
// forward, where fill_recipients sets none.
void add_addresses(const VLMLocalMessage& draft, const std::optional<std::vector<VLMAddress>>& list,
                   void (VLMMessage::*add)(const VLMAddress&) const) {
  if (!list) return;
  for (const VLMAddress& address : *list) (draft.*add)(address);
}

VLMAccount account_for_mail(const std::string& mail, const std::vector<VLMAccount>& accounts) {
  return VLMAccountUtility::account_for_mails({mail}, accounts);
}

// Prefers the account of the selected folder, which need not be among the candidates. An account
// of type `all` is passed over for the first candidate; with no candidates the result is empty,
// which create_reply_draft refuses.
VLMAccount sender_fallback(const std::vector<VLMAccount>& candidates, const VLMFolder& selected_folder) {
  const VLMAccount account = selected_folder ? selected_folder.account() : VLMAccount();
  if (account && account.accountType() != raw_value(account_type::all)) return account;
  return candidates.empty() ? VLMAccount() : candidates.front();
}

// Finds the account a reply should come from, by the addresses the source was sent to. The
// source's own account is tried first, then all candidates, so mail that reached one account but
// was addressed to another is answered from the addressed one. If neither matches, as with a
// mailing list, the candidate with the source account's mail is taken, then the fallback.
VLMAccount reply_sender(const std::vector<VLMAccount>& candidates, const VLMFolder& selected_folder,
                        const VLMMessage& source, const VLMAccount& fallback) {
  const VLMAccount source_account = source ? source.account() : VLMAccount();
  // Mail in Sent was written by the account that holds it, and its To and Cc name other people, so
  // they are not matched here.
  if (selected_folder && selected_folder.folderType() == raw_value(folder_type::sent))
    return source_account ? source_account : fallback;
  if (!source_account || !source_account.mail()) return fallback;
  std::set<std::string> addressed;
  for (const auto& list : {source.to(), source.cc()})
    for (const VLMAddress& address : list)
      if (const auto mail = address.mail()) addressed.insert(draft_lower_ascii(*mail));
  if (VLMAccount own = VLMAccountUtility::account_for_mails(addressed, {source_account})) return own;
  if (VLMAccount other = VLMAccountUtility::account_for_mails(addressed, candidates)) return other;
  // This last match returns an entry of the candidates, not the source's account itself, so an
  // account that is not among them ends in the fallback.
  const std::string source_mail = draft_lower_ascii(*source_account.mail());
  for (const VLMAccount& candidate : candidates)
    if (const auto mail = candidate.mail(); mail && draft_lower_ascii(*mail) == source_mail) return candidate;
  return fallback;
}

// A local draft re-opened in the editor: its body cleaned again for its sender.
void reopen_local_draft(const VLMLocalMessage& draft, const VLMComposerInfo& info) {
  draft.set_composerType(raw_value(composer_type::editor));
  const VLMAccount sender = draft.sender();
  if (!sender) throw VLMError(draft_error::missing_sender_account);
  // The signature is the one stored on the draft, not looked up anew for the sender as
  // create_reply_draft does.
  VLMComposerContentBag bag = VLMComposerContentBag::init(sender, draft.signature());
  bag.composer_typex = info.type;
  bag.composer_stylex = info.style;
  // Text and HTML come from the draft itself, since it already holds what the user wrote; the
  // replied-to message is only passed along.
  bag.text = draft.text();
  bag.html = draft.html();
  bag.reply_message = draft.replyMessage();
  draft.set_html(VLMDraftHtmlUtility::join_lines_html(bag));
}

}  // namespace

VLMLocalMessage VLMDraftUtility::create_draft(VLMComposerInfo& info, Transaction& transaction) {
  return create_draft(info, VLMPreferenceData::shared(), transaction);
}

VLMLocalMessage VLMDraftUtility::create_draft(VLMComposerInfo& info, VLMPreferenceData& preferences,
                                              Transaction& t) {
  VLMLocalMessage draft;
  // Cleared first so that a reused info does not report names from an earlier call. A reopened
  // local draft leaves the list empty.
  info.missing_attachments.clear();
  if (info.type == composer_type::editor) {
    const VLMMessage editing = info.editing_message.in(t);
    if (!editing) throw VLMError(draft_error::missing_draft);
    if (const VLMLocalMessage local = VLMLocalMessage::cast(editing.object())) {
      reopen_local_draft(local, info);
      draft = local;
    } else {
      // copy_draft deletes the message it copies, so `editing` must not be used after this call.
      draft = copy_draft(editing, t, &info.missing_attachments);
      if (!draft) throw VLMError(draft_error::missing_draft);
      // copy_draft sets no composer values, so they are taken from the request. A reopened local
      // draft gets only its type set and keeps its stored style and status.
      set_composer_values(draft, info);
    }
  } else {
    draft = create_reply_draft(info, preferences, t);
  }
  draft.set_date(t.now());
  return draft;
}

// Makes the draft for every type but editor, new messages and forwards included. The order
// matters: the sender decides the owning account, and these two decide the folder, signature and
// Message-ID. The date has to be set before attachments are added, and the signature before the
// body is joined.
VLMLocalMessage VLMDraftUtility::create_reply_draft(VLMComposerInfo& info, VLMPreferenceData& preferences,
                                                    Transaction& t) {
  const VLMMessage source = info.reply_message.in(t);
  const VLMFolder selected = info.selected_folder.in(t);
  if (!selected) throw VLMError(draft_error::missing_selected_folder);
  const VLMAccount selected_account = selected.account();
  if (!selected_account) throw VLMError(draft_error::missing_selected_folder_account);

  VLMLocalMessage draft = insert_local_draft(t);
  draft.set_replyMessage(source);
  set_composer_values(draft, info);

  const std::vector<VLMAccount> candidates = VLMAccount::fetch(
      t, VLMAccountQueryUtility::accounts_chain(false, account_type::none, account_state::enabled, false).request(VLMAccount::entity()));
  const VLMAccount sender = choose_sender(info.type, candidates, selected, source, preferences);
  if (!sender) throw VLMError(draft_error::missing_sender_account);
  // When an alias sends, the draft belongs to the alias's account while the sender stays the
  // alias, so signature, From and Message-ID are the alias's own.
  const VLMAccount owner = owning_account(sender);
  if (!owner) throw VLMError(draft_error::missing_sender_account);

  // The draft lies in the Drafts of the account that sends it, whichever folder (another
  // account's, a unified one) the command came from.
  const VLMFolder drafts_folder = VLMAccountUtility::folder_of_type(owner, raw_value(folder_type::draft));
  if (!drafts_folder) throw VLMError(draft_error::missing_draft_folder);
  draft.add_to_folders(drafts_folder);

  draft.set_signature(VLMSignatureUtility::account_signature(sender));
  draft.set_account(owner);
  draft.set_sender(sender);
  draft.set_date(t.now());
  VLMPathUtility::get_message_path(draft, true);

  const bool is_reply = info.type == composer_type::reply || info.type == composer_type::reply_all;
  // Only replies take over the source's thread and references; a forward keeps no more than the
  // replyMessage link.
  if (is_reply && source) {
    draft.set_gmailThreadId(source.gmailThreadId());
    draft.set_threadId(hex_uint64(source.gmailThreadId()));
    draft.set_thread(source.thread());
    // The chain is the source's references followed by its own Message-ID: references a, b and id
    // c give a, b, c, with c as In-Reply-To. A source without a Message-ID still passes on its
    // references, but In-Reply-To is not set.
    std::vector<VLMMessageId> references = source.references();
    if (const VLMMessageId own = source.messageId()) {
      references.push_back(own);
      draft.set_inReplyTo({own});
    }
    draft.set_references(references);
  }
  // This has to follow the block above, because the thread found here replaces the one taken from
  // the source; run earlier, it would be overwritten.
  attach_to_thread(draft, owner, t);
  set_new_message_id(draft, sender, t);

  // For a custom message reply_subject gives an empty string, so without a custom subject the
  // draft's subject is empty rather than unset.
  draft.set_subject(reply_subject(info.type, source));
  if (info.type == composer_type::custom && info.custom_subject) draft.set_subject(*info.custom_subject);

  // A custom message takes only its From from here; its lists are replaced by those of the
  // request.
  VLMFilledRecipients recipients = VLMDraftRecipientUtility::fill_recipients(info.type, sender, source, t);
  if (info.type == composer_type::custom) {
    recipients.to = composer_addresses(info.to, t);
    recipients.cc = composer_addresses(info.cc, t);
    recipients.bcc = composer_addresses(info.bcc, t);
  }
  if (recipients.from) draft.set_from(*recipients.from);
  add_addresses(draft, recipients.to, &VLMMessage::add_to_to);
  add_addresses(draft, recipients.cc, &VLMMessage::add_to_cc);
  add_addresses(draft, recipients.bcc, &VLMMessage::add_to_bcc);

  VLMComposerContentBag bag = VLMComposerContentBag::init(sender, draft.signature());
  bag.composer_typex = info.type;
  bag.composer_stylex = info.style;
  if (source) {
    bag.text = source.text();
    bag.html = source.html();
  }
  // The custom HTML is used for custom messages alone, even if the request carries some for
  // another type.
  if (info.type == composer_type::custom) bag.custom_html = info.custom_html;
  bag.reply_message = source;
  draft.set_html(VLMDraftHtmlUtility::join_lines_html(bag));

  // A reply carries only the inline files, a forward the external ones too: of an inline logo and
  // an attached report, a reply takes the logo and a forward both.
  if (source && (is_reply || info.type == composer_type::forward))
    info.missing_attachments = carry_attachments(draft, source, info.type == composer_type::forward, t);

  if (info.type == composer_type::custom) {
    // The loop variable is a non-const reference because the id of each new row is written back
    // into the request, where the caller can match it to the attachment it gave.
    for (VLMComposerAttachment& given : info.attachments) {
      VLMLocalAttachment attachment = VLMLocalAttachment::create(t);
      attachment.set_message(draft);
      attachment.set_date(draft.date());
      VLMAttachmentUtility::populate_local_attachment(attachment, given.is_internal, given.content_id, given.size,
                                                      given.name, given.local_url);
      given.original_attachment_zguid = attachment.zguid();
    }
  }
  return draft;
}

// Turns a message into a local draft and deletes the original. The Gmail ids are kept, unlike in
// insert_local_draft, which makes a new message id. An empty message gives an empty draft, and
// `missing_attachments` may be null when the caller has no use for the names.
VLMLocalMessage VLMDraftUtility::copy_draft(const VLMMessage& message, Transaction& t,
                                            std::vector<std::string>* missing_attachments) {
  if (!message) return VLMLocalMessage();
  VLMLocalMessage copy = VLMLocalMessage::create(t);
  copy.set_messageType(1);
  copy.set_flagged(message.flagged());
  copy.set_starred(message.starred());
  copy.set_unread(message.unread());
  copy.set_trash(message.trash());
  copy.set_spam(message.spam());
  copy.set_sent(message.sent());
  copy.set_size(message.size());
  copy.set_iconFetched(message.iconFetched());
  copy.set_local_draft(1);
  copy.set_local_editing_draft(1);
  copy.set_subject(message.subject());
  copy.set_html(message.html());
  copy.set_text(message.text());
  copy.set_snippet(message.snippet());
  copy.set_gmailMessageId(message.gmailMessageId());
  copy.set_historyId(message.historyId());
  copy.set_gmailThreadId(message.gmailThreadId());
  copy.set_threadId(message.threadId());
  copy.set_attachmentCount(message.attachmentCount());
  copy.set_attachmentExternalCount(message.attachmentExternalCount());
  copy.set_attachmentDownloadedCount(message.attachmentDownloadedCount());
  copy.set_attachmentInternalCount(message.attachmentInternalCount());
  copy.set_account(message.account());
  copy.set_sender(message.account());
  copy.set_from(message.from());
  copy.set_to(message.to());
  copy.set_cc(message.cc());
  copy.set_bcc(message.bcc());
  copy.set_replyTo(message.replyTo());
  copy.set_references(message.references());
  copy.set_inReplyTo(message.inReplyTo());
  copy.set_folders(message.folders());
  copy.set_thread(message.thread());
  copy.set_messageId(message.messageId());  // the row moves over to the copy
  copy.set_date(t.now());
  // Attachments are read from the original, so they have to be carried over before it is deleted.
  std::vector<std::string> missing = carry_attachments(copy, message, true, t);
  if (missing_attachments) *missing_attachments = std::move(missing);
  VLMMessageUtility::flags_from_folders(copy, true, t);
  VLMMessageUtility::delete_message(message, t);
  return copy;
}

// Picks the sender by type: new messages follow the default-sender preference, replies the
// global-reply one, and forwards the source's account. A preference that matches no candidate is
// no error, and the choice falls through to the next rule. The result is empty only when the
// fallback is.
VLMAccount VLMDraftUtility::choose_sender(composer_type type, const std::vector<VLMAccount>& candidates,
                                          const VLMFolder& selected_folder, const VLMMessage& source,
                                          VLMPreferenceData& preferences) {
  const VLMAccount fallback = sender_fallback(candidates, selected_folder);
  switch (type) {
    case composer_type::new_message:
    case composer_type::mail_to: {
      const auto choice = preferences.get_text(vlm_pref::default_sender);
      if (!choice) return fallback;
      if (*choice == vlm_pref::sender_last_used) {
        // The remembered sender may since have been disabled or removed; it then matches no
        // candidate and the fallback is used.
        const auto last = preferences.get_text(vlm_pref::last_sender);
        const VLMAccount found = last ? account_for_mail(*last, candidates) : VLMAccount();
        return found ? found : fallback;
      }
      // The `ask` choice counts as the selected account here, as nothing in this function prompts
      // the user.
      if (*choice == vlm_pref::sender_selected_account || *choice == vlm_pref::sender_ask) return fallback;
      // A value that is none of the keywords is looked up as a mail address.
      const VLMAccount found = account_for_mail(*choice, candidates);
      return found ? found : fallback;
    }
    case composer_type::reply:
    case composer_type::reply_all: {
      const auto choice = preferences.get_text(vlm_pref::global_reply);
      // A preferred mail that matches no candidate goes on to reply_sender, the same as no
      // preference.
      if (choice && *choice != vlm_pref::sender_selected_account) {
        if (VLMAccount found = account_for_mail(*choice, candidates)) return found;
      }
      return reply_sender(candidates, selected_folder, source, fallback);
    }
    case composer_type::forward: {
      const VLMAccount account = source ? source.account() : VLMAccount();
      return account ? account : fallback;
    }
    default:
      return fallback;
  }
}

bool VLMDraftUtility::has_subject_prefix(std::string_view subject, const std::vector<std::string>& prefixes) {
  return VLMSubjectPrefixes::begins_with_prefix(subject, prefixes);
}

// Takes off a prefix of the opposite kind and adds the wanted one unless it is there already. With
// Re and Fwd as prefixes, a reply to "Fwd: Plan" gets "Re: Plan", a forward of "Re: Plan" gets
// "Fwd: Plan", and a reply to "Re: Plan" keeps its subject. Types other than reply, reply-all and
// forward, and sources without a subject, give an empty string.
std::string VLMDraftUtility::reply_subject(composer_type type, const VLMMessage& source) {
  const bool reply = type == composer_type::reply || type == composer_type::reply_all;
  if ((!reply && type != composer_type::forward) || !source) return "";
  const auto subject = source.subject();
  if (!subject) return "";
  const std::string s = trim_spaces_tabs(*subject);
  const auto& own = reply ? VLMSubjectPrefixes::reply_prefixes() : VLMSubjectPrefixes::forward_prefixes();
  const auto& other = reply ? VLMSubjectPrefixes::forward_prefixes() : VLMSubjectPrefixes::reply_prefixes();
  std::string body = s;
  // Only one prefix is removed: a reply to "Fwd: Fwd: Plan" becomes "Re: Fwd: Plan". Where the
  // prefix has no colon the cut starts at the end of the text, which substr allows, and nothing is
  // left.
  if (has_subject_prefix(s, other)) {
    const auto colon = s.find(':');
    body = trim_spaces_tabs(std::string_view(s).substr(colon == std::string::npos ? s.size() : colon + 1));
  }
  if (has_subject_prefix(s, own)) return body;
  return vlm_localized(reply ? "Re" : "Fwd") + ": " + body;
}

// Makes a second draft for the given sender with its own Message-ID, and with the folder and
// account of that sender. Only the composer values and the send-and-archive flag come from
// `old_draft`, which is left in place; the content comes from `model`.
VLMLocalMessage VLMDraftUtility::duplicate_draft(const VLMAccount& sender, const VLMLocalMessage& old_draft,
                                                 VLMComposerProxyMessage& model, Transaction& t) {
  const VLMAccount owner = owning_account(sender);
  if (!owner) throw VLMError(draft_error::missing_sender_account);
  VLMLocalMessage draft = insert_local_draft(t);
  draft.set_sendAndArchive(old_draft.sendAndArchive());
  draft.set_composerType(old_draft.composerType());
  draft.set_composerStyle(old_draft.composerStyle());
  draft.set_composerStatus(old_draft.composerStatus());
  const VLMFolder drafts_folder = VLMAccountUtility::folder_of_type(owner, raw_value(folder_type::draft));
  if (!drafts_folder) throw VLMError(draft_error::missing_draft_folder);
  draft.add_to_folders(drafts_folder);
  draft.set_signature(VLMSignatureUtility::account_signature(sender));
  draft.set_account(owner);
  draft.set_sender(sender);
  draft.set_date(t.now());
  attach_to_thread(draft, owner, t);
  set_new_message_id(draft, sender, t);
  VLMPathUtility::get_message_path(draft, true);
  // Runs last, so that the model is applied to a draft that already has its account, sender,
  // signature and thread.
  VLMComposerProxyMessageUtility::update_draft(draft, model, t);
  return draft;
}

// An alias gives its account, any other account itself. An alias without an account gives an empty
// result, which create_reply_draft and duplicate_draft refuse as a missing sender.
VLMAccount VLMDraftUtility::owning_account(const VLMAccount& sender) {
  if (const VLMAlias alias = VLMAlias::cast(sender.object())) return alias.account();
  return sender;
}

// The result is empty when no local draft has this guid, so callers have to test it.
VLMLocalMessage VLMDraftUtility::fetch_draft(const VLMLocalMessageInfo& info, Transaction& t) {
  return VLMLocalMessage::fetch_one(t, VLMLocalMessage::request().where(Key("zguid") == info.draft_guid));
}
