// The making of local drafts: new messages, replies, reply-alls, forwards, mail-to, URL and
// custom messages, the re-opening of a draft in the editor and the local copy of a synced Gmail
// draft; the sender choice, the prefixed subject and the lookup of a draft by its zguid.
//
// Everything that fetches or writes entities runs inside the caller's store transaction (the
// last argument) and throws VLMError (draft_error cases, or the error of the step that failed):
// the caller then does not commit, so no half-made draft stays. A draft whose sender is an alias
// is stored under the alias's owning account, whose Gmail service uploads and sends it.
#pragma once

#include "Actions/Manager/VLMComposerLauncher.h"
#include "Drafts/Model/VLMComposerProxyMessage.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <string>
#include <string_view>
#include <vector>

class VLMPreferenceData;

class VLMDraftUtility {
 public:
  VLMDraftUtility() = delete;

  // The draft the info asks for, dated now. The editor type re-opens `editing_message` (a local
  // draft keeps its record and gets its body cleaned again; a synced draft becomes a local copy);
  // every other type makes a new draft (create_reply_draft). The custom type's attachments get
  // the zguid of their new record in `original_attachment_zguid`; `missing_attachments` gets the
  // names of the attachments a reply, a forward or the copy of a synced draft left behind as not
  // downloaded. The sender choices are read from `preferences`, where the Preferences window and
  // the send write them; the overload without reads the application's.
  static VLMLocalMessage create_draft(VLMComposerInfo& info, VLMPreferenceData& preferences,
                                      nova::data::Transaction& transaction);
  static VLMLocalMessage create_draft(VLMComposerInfo& info, nova::data::Transaction& transaction);

  // A new draft of any type but editor, in the Drafts folder of the account it is sent from (an
  // alias's owner), whatever folder is selected: sender, signature, thread, threading headers of
  // a reply, a new Message-ID, subject, recipients, body and the attachments carried over from
  // the source message.
  static VLMLocalMessage create_reply_draft(VLMComposerInfo& info, VLMPreferenceData& preferences,
                                            nova::data::Transaction& transaction);

  // A local draft standing for a synced draft message, which is deleted from the store; it keeps
  // the Gmail message and thread ids, recipients and headers, and the downloaded attachments
  // (the names of those left behind as not downloaded go into `missing_attachments` when given).
  static VLMLocalMessage copy_draft(const VLMMessage& message, nova::data::Transaction& transaction,
                                    std::vector<std::string>* missing_attachments = nullptr);

  // The sending account or alias for that type among the enabled accounts (by `order`), or a
  // null handle. Falls back to the selected folder's account (unless it is the unified account),
  // then to the first candidate.
  static VLMAccount choose_sender(composer_type type, const std::vector<VLMAccount>& candidates,
                                  const VLMFolder& selected_folder, const VLMMessage& source,
                                  VLMPreferenceData& preferences);

  // The source's subject with the localised "Re: " or "Fwd: " in front unless it already marks
  // a reply or forward (a prefix of the other kind is dropped up to its first colon); "" for
  // other types or without source or subject.
  static std::string reply_subject(composer_type type, const VLMMessage& source);
  // Whether the subject begins with one of the table's entries, letter case aside.
  static bool has_subject_prefix(std::string_view subject, const std::vector<std::string>& prefixes);

  // A new draft for another sender (an account or an alias, stored under its owner) made from
  // what the user has written in `model`: the owner's Drafts folder, the sender's signature, a
  // new thread link and Message-ID, the old draft's type, style, status and send-and-archive
  // choice. The old draft is left as it is.
  static VLMLocalMessage duplicate_draft(const VLMAccount& sender, const VLMLocalMessage& old_draft,
                                         VLMComposerProxyMessage& model, nova::data::Transaction& transaction);

  // The account a draft of this sender is stored under: an alias's owner (a null handle for an
  // ownerless alias), else the sender itself.
  static VLMAccount owning_account(const VLMAccount& sender);

  // The local message with the info's draft zguid, or a null handle.
  static VLMLocalMessage fetch_draft(const VLMLocalMessageInfo& info, nova::data::Transaction& transaction);
};
