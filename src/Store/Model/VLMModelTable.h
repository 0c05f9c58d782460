// The managed object model "Nova" as one table: every entity with its parent, and per entity
// its attributes and relationships. The store model (VLMStoreModel.cpp) and the entity classes
// (VLMEntities.h) are both generated from it, so a name or a type is written only here.
//
//   VLM_ENTITIES(E)          E(class, parent, abstract|concrete)
//   VLM_FIELDS_<class>(A, O, M)
//     A(class, name, type, flags)               type: String Date Data Int16 Int32 Int64 Bool Decimal Uuid
//                                               flags: plain indexed unique folded encrypted deferred
//                                               (deferred: read only when asked for, as message bodies)
//     O(class, name, target, inverse, rule, key) to-one; rule: nullify cascade deny;
//                                               key: holds_key on the side of a one-to-one that keeps the key
//     M(class, name, target, inverse, rule)      to-many (inverse "none": no inverse)
//
// Delete rules: an account cascades to its folders, threads, messages, aliases, signatures and
// actions; a thread or a folder to its sort rows; a message to its attachments, its own
// Message-ID record and its search-result row, while its sort rows only lose their message; a
// signature to its pictures; an action to its sub-actions. Everything else is nullified.
//
// A new object's numbers start at 0, except an account's (or alias's) useSignature, which starts
// at 1 (the insert hooks of VLMStoreModel.cpp).
#pragma once

#define VLM_ENTITIES(E)                              \
  E(VLMBase, none, abstract)                         \
  E(VLMAccount, VLMBase, concrete)                   \
  E(VLMAlias, VLMAccount, concrete)                  \
  E(VLMFolder, VLMBase, concrete)                    \
  E(VLMThread, VLMBase, concrete)                    \
  E(VLMThreadSort, VLMBase, concrete)                \
  E(VLMMessage, VLMBase, concrete)                   \
  E(VLMLocalMessage, VLMMessage, concrete)           \
  E(VLMTempMessage, VLMMessage, concrete)            \
  E(VLMMessageId, VLMBase, concrete)                 \
  E(VLMAddress, VLMBase, concrete)                   \
  E(VLMAttachment, VLMBase, concrete)                \
  E(VLMLocalAttachment, VLMAttachment, concrete)     \
  E(VLMTempAttachment, VLMAttachment, concrete)      \
  E(VLMSignatureAttachment, VLMLocalAttachment, concrete) \
  E(VLMSignature, VLMBase, concrete)                 \
  E(VLMAction, VLMBase, concrete)                    \
  E(VLMContact, VLMBase, concrete)                   \
  E(VLMApnToken, VLMBase, concrete)                  \
  E(VLMIcon, VLMBase, concrete)                      \
  E(VLMSavedSearch, VLMBase, concrete)               \
  E(VLMSearchSuggestion, VLMBase, concrete)

#define VLM_FIELDS_VLMBase(A, O, M)          \
  A(VLMBase, zguid, Uuid, unique)            \
  A(VLMBase, createDate, Date, plain)        \
  A(VLMBase, updateDate, Date, plain)

#define VLM_FIELDS_VLMAccount(A, O, M)                                  \
  A(VLMAccount, accountState, Int16, plain)                             \
  A(VLMAccount, accountType, Int16, plain)                              \
  A(VLMAccount, alias, Int16, plain)                                    \
  A(VLMAccount, desc, String, plain)                                    \
  A(VLMAccount, gmailHistoryId, Decimal, plain)                         \
  A(VLMAccount, gmailWatchExpirationDate, Date, plain)                  \
  A(VLMAccount, imageData, Data, deferred)                                 \
  A(VLMAccount, lastUpdate, Date, plain)                                \
  A(VLMAccount, mail, String, plain)                                    \
  A(VLMAccount, name, String, plain)                                    \
  A(VLMAccount, newsletterState, Int16, plain)                          \
  A(VLMAccount, order, Int16, plain)                                    \
  A(VLMAccount, pushState, Int16, plain)                                \
  A(VLMAccount, tokenAccess, String, encrypted)                         \
  A(VLMAccount, tokenData, Data, encrypted)                             \
  A(VLMAccount, tokenExpirationDate, Date, plain)                       \
  A(VLMAccount, tokenRefresh, String, encrypted)                        \
  A(VLMAccount, userId, String, plain)                                  \
  A(VLMAccount, useSignature, Int16, plain)                             \
  M(VLMAccount, actions, VLMAction, action_account, cascade)            \
  M(VLMAccount, aliases, VLMAlias, account, cascade)                    \
  M(VLMAccount, folders, VLMFolder, account, cascade)                   \
  M(VLMAccount, localMessages, VLMLocalMessage, sender, nullify)        \
  M(VLMAccount, messages, VLMMessage, account, cascade)                 \
  M(VLMAccount, signatures, VLMSignature, account, cascade)             \
  M(VLMAccount, threads, VLMThread, account, cascade)

#define VLM_FIELDS_VLMAlias(A, O, M)                          \
  A(VLMAlias, is_default, Int16, plain)                       \
  A(VLMAlias, is_primary, Int16, plain)                       \
  O(VLMAlias, account, VLMAccount, aliases, nullify, no_key)

#define VLM_FIELDS_VLMFolder(A, O, M)                                         \
  A(VLMFolder, folder_bg_color, String, plain)                                \
  A(VLMFolder, folder_cleaning, Int16, plain)                                 \
  A(VLMFolder, folder_color, String, plain)                                   \
  A(VLMFolder, folder_visible, Int16, plain)                                  \
  A(VLMFolder, folderType, Int16, plain)                                      \
  A(VLMFolder, gmailHistoryId, Decimal, plain)                                \
  A(VLMFolder, gmailLabelId, String, plain)                                   \
  A(VLMFolder, gmailLabelListVisibility, String, plain)                       \
  A(VLMFolder, gmailMessageListVisibility, String, plain)                     \
  A(VLMFolder, gmailMessagesTotal, Int64, plain)                              \
  A(VLMFolder, gmailMessagesUnread, Int64, plain)                             \
  A(VLMFolder, gmailOwner, String, plain)                                     \
  A(VLMFolder, gmailThreadsTotal, Int64, plain)                               \
  A(VLMFolder, gmailThreadsUnread, Int64, plain)                              \
  A(VLMFolder, lastUpdate, Date, plain)                                       \
  A(VLMFolder, max_message_date, Date, plain)                                 \
  A(VLMFolder, min_message_date, Date, plain)                                 \
  A(VLMFolder, name, String, plain)                                           \
  A(VLMFolder, path, String, plain)                                           \
  O(VLMFolder, account, VLMAccount, folders, nullify, no_key)                 \
  M(VLMFolder, current_folder_actions, VLMAction, action_current_folder, nullify) \
  M(VLMFolder, folder_add_actions, VLMAction, action_folders_add, nullify)    \
  M(VLMFolder, folder_remove_actions, VLMAction, action_folders_remove, nullify) \
  M(VLMFolder, messages, VLMMessage, folders, nullify)                        \
  M(VLMFolder, sort_threads, VLMThreadSort, folder, cascade)                  \
  M(VLMFolder, threads, VLMThread, folders, nullify)

#define VLM_FIELDS_VLMThread(A, O, M)                              \
  A(VLMThread, all_is_local_draft, Int16, plain)                   \
  A(VLMThread, date, Date, plain)                                  \
  A(VLMThread, gmailThreadId, String, indexed)                     \
  A(VLMThread, has_local_draft, Int16, plain)                      \
  A(VLMThread, internal_date, Date, plain)                         \
  A(VLMThread, is_thread_spam, Int16, plain)                       \
  A(VLMThread, is_thread_trash, Int16, plain)                      \
  A(VLMThread, keep, Int16, plain)                                 \
  A(VLMThread, keep_date, Date, plain)                             \
  A(VLMThread, last_change_date, Date, plain)                      \
  A(VLMThread, search_index, Int64, plain)                         \
  A(VLMThread, search_online, Int64, plain)                        \
  A(VLMThread, temp, Int16, plain)                                 \
  A(VLMThread, threadId, Decimal, plain)                           \
  O(VLMThread, account, VLMAccount, threads, nullify, no_key)      \
  M(VLMThread, actions, VLMAction, action_threads, nullify)        \
  M(VLMThread, folders, VLMFolder, threads, nullify)               \
  M(VLMThread, messages, VLMMessage, thread, nullify)              \
  M(VLMThread, sort_threads, VLMThreadSort, thread, cascade)

#define VLM_FIELDS_VLMThreadSort(A, O, M)                                                \
  A(VLMThreadSort, action_removed, Int16, plain)                                         \
  A(VLMThreadSort, date, Date, plain)                                                    \
  A(VLMThreadSort, day, Int32, plain)                                                    \
  A(VLMThreadSort, internal_date, Date, plain)                                           \
  A(VLMThreadSort, inverse_date, Date, plain)                                            \
  A(VLMThreadSort, inverse_day, Int32, plain)                                            \
  A(VLMThreadSort, inverse_internal_date, Date, plain)                                   \
  A(VLMThreadSort, trigger_date, Date, plain)                                            \
  O(VLMThreadSort, folder, VLMFolder, sort_threads, nullify, no_key)                     \
  O(VLMThreadSort, thread, VLMThread, sort_threads, nullify, no_key)                     \
  O(VLMThreadSort, message, VLMMessage, sort_message_threads, nullify, no_key)           \
  O(VLMThreadSort, inverse_message, VLMMessage, inverse_sort_message_threads, nullify, no_key)

#define VLM_FIELDS_VLMMessage(A, O, M)                                                   \
  A(VLMMessage, attachmentCount, Int16, plain)                                           \
  A(VLMMessage, attachmentDownloadedCount, Int16, plain)                                 \
  A(VLMMessage, attachmentExternalCount, Int16, plain)                                   \
  A(VLMMessage, attachmentInternalCount, Int16, plain)                                   \
  A(VLMMessage, date, Date, plain)                                                       \
  A(VLMMessage, flagged, Int16, plain)                                                   \
  A(VLMMessage, gmailId, Decimal, plain)                                                 \
  A(VLMMessage, gmailMessageId, String, indexed)                                         \
  A(VLMMessage, gmailThreadId, String, plain)                                            \
  A(VLMMessage, historyId, Decimal, plain)                                               \
  A(VLMMessage, html, String, deferred)                                                     \
  A(VLMMessage, iconFetched, Int16, plain)                                               \
  A(VLMMessage, internal_date, Date, plain)                                              \
  A(VLMMessage, local_deleted_draft, Int16, plain)                                       \
  A(VLMMessage, local_draft, Int16, plain)                                               \
  A(VLMMessage, local_editing_draft, Int16, plain)                                       \
  A(VLMMessage, messageType, Int16, plain)                                               \
  A(VLMMessage, opened, Int16, plain)                                                    \
  A(VLMMessage, sent, Int16, plain)                                                      \
  A(VLMMessage, size, Int64, plain)                                                      \
  A(VLMMessage, snippet, String, plain)                                                  \
  A(VLMMessage, spam, Int16, plain)                                                      \
  A(VLMMessage, starred, Int16, plain)                                                   \
  A(VLMMessage, subject, String, plain)                                                  \
  A(VLMMessage, temp, Int16, plain)                                                      \
  A(VLMMessage, text, String, deferred)                                                     \
  A(VLMMessage, threadId, Decimal, plain)                                                \
  A(VLMMessage, trash, Int16, plain)                                                     \
  A(VLMMessage, unread, Int16, plain)                                                    \
  O(VLMMessage, account, VLMAccount, messages, nullify, no_key)                          \
  M(VLMMessage, actions, VLMAction, action_messages, nullify)                            \
  M(VLMMessage, attachments, VLMAttachment, message, cascade)                            \
  O(VLMMessage, from, VLMAddress, messageFrom, nullify, no_key)                          \
  M(VLMMessage, to, VLMAddress, messageTo, nullify)                                      \
  M(VLMMessage, cc, VLMAddress, messageCc, nullify)                                      \
  M(VLMMessage, bcc, VLMAddress, messageBcc, nullify)                                    \
  M(VLMMessage, replyTo, VLMAddress, messageReplyTo, nullify)                            \
  M(VLMMessage, folders, VLMFolder, messages, nullify)                                   \
  O(VLMMessage, messageId, VLMMessageId, message, cascade, no_key)                       \
  M(VLMMessage, inReplyTo, VLMMessageId, inReplyToMessages, nullify)                     \
  M(VLMMessage, references, VLMMessageId, referencesMessages, nullify)                   \
  O(VLMMessage, localMessages, VLMLocalMessage, replyMessage, nullify, no_key)           \
  O(VLMMessage, search_suggestion, VLMSearchSuggestion, message, cascade, no_key)        \
  M(VLMMessage, sort_message_threads, VLMThreadSort, message, nullify)                   \
  M(VLMMessage, inverse_sort_message_threads, VLMThreadSort, inverse_message, nullify)   \
  O(VLMMessage, thread, VLMThread, messages, nullify, no_key)

#define VLM_FIELDS_VLMLocalMessage(A, O, M)                                       \
  A(VLMLocalMessage, composerStatus, Int16, plain)                                \
  A(VLMLocalMessage, composerStyle, Int16, plain)                                 \
  A(VLMLocalMessage, composerType, Int16, plain)                                  \
  A(VLMLocalMessage, draft_gmailMessageId, String, plain)                         \
  A(VLMLocalMessage, draft_is_online, Int16, plain)                               \
  A(VLMLocalMessage, sendAndArchive, Int16, plain)                                \
  M(VLMLocalMessage, actions_draft, VLMAction, draft, nullify)                    \
  O(VLMLocalMessage, replyMessage, VLMMessage, localMessages, nullify, holds_key) \
  O(VLMLocalMessage, sender, VLMAccount, localMessages, nullify, no_key)          \
  O(VLMLocalMessage, signature, VLMSignature, draft, nullify, holds_key)

#define VLM_FIELDS_VLMTempMessage(A, O, M)

#define VLM_FIELDS_VLMMessageId(A, O, M)                                       \
  A(VLMMessageId, messageId, String, indexed)                                  \
  O(VLMMessageId, message, VLMMessage, messageId, nullify, holds_key)          \
  M(VLMMessageId, inReplyToMessages, VLMMessage, inReplyTo, nullify)           \
  M(VLMMessageId, referencesMessages, VLMMessage, references, nullify)

#define VLM_FIELDS_VLMAddress(A, O, M)                                \
  A(VLMAddress, addressType, Int16, plain)                            \
  A(VLMAddress, firstName, String, plain)                             \
  A(VLMAddress, lastName, String, plain)                              \
  A(VLMAddress, fullName, String, plain)                              \
  A(VLMAddress, mail, String, plain)                                  \
  A(VLMAddress, uniqueAddressId, String, indexed)                     \
  M(VLMAddress, messageFrom, VLMMessage, from, nullify)               \
  M(VLMAddress, messageTo, VLMMessage, to, nullify)                   \
  M(VLMAddress, messageCc, VLMMessage, cc, nullify)                   \
  M(VLMAddress, messageBcc, VLMMessage, bcc, nullify)                 \
  M(VLMAddress, messageReplyTo, VLMMessage, replyTo, nullify)

#define VLM_FIELDS_VLMAttachment(A, O, M)                                  \
  A(VLMAttachment, content_disposition, String, plain)                     \
  A(VLMAttachment, content_transfer_encoding, String, plain)               \
  A(VLMAttachment, content_type, String, plain)                            \
  A(VLMAttachment, contentId, String, plain)                               \
  A(VLMAttachment, date, Date, plain)                                      \
  A(VLMAttachment, downloaded, Int16, plain)                               \
  A(VLMAttachment, event_invite, Int16, plain)                             \
  A(VLMAttachment, external, Int16, plain)                                 \
  A(VLMAttachment, gmailAttachmentId, String, plain)                       \
  A(VLMAttachment, image_h, Int32, plain)                                  \
  A(VLMAttachment, image_w, Int32, plain)                                  \
  A(VLMAttachment, is_calendar, Int16, plain)                              \
  A(VLMAttachment, is_image, Int16, plain)                                 \
  A(VLMAttachment, is_local, Int16, plain)                                 \
  A(VLMAttachment, is_pdf, Int16, plain)                                   \
  A(VLMAttachment, is_signature, Int16, plain)                             \
  A(VLMAttachment, is_temp, Int16, plain)                                  \
  A(VLMAttachment, mime, Int16, plain)                                     \
  A(VLMAttachment, name, String, plain)                                    \
  A(VLMAttachment, own_folder, Int16, plain)                               \
  A(VLMAttachment, size, Int64, plain)                                     \
  A(VLMAttachment, uti, String, plain)                                     \
  M(VLMAttachment, actions, VLMAction, action_attachment, nullify)         \
  O(VLMAttachment, message, VLMMessage, attachments, nullify, no_key)

#define VLM_FIELDS_VLMLocalAttachment(A, O, M)
#define VLM_FIELDS_VLMTempAttachment(A, O, M)
#define VLM_FIELDS_VLMSignatureAttachment(A, O, M) \
  O(VLMSignatureAttachment, signature, VLMSignature, signature_attachments, nullify, no_key)

#define VLM_FIELDS_VLMSignature(A, O, M)                                               \
  A(VLMSignature, date, Date, plain)                                                   \
  A(VLMSignature, signDefault, Int16, plain)                                           \
  A(VLMSignature, signGmail, Int16, plain)                                             \
  A(VLMSignature, signHtml, String, deferred)                                             \
  A(VLMSignature, signIdentifier, String, plain)                                       \
  A(VLMSignature, signText, String, plain)                                             \
  O(VLMSignature, account, VLMAccount, signatures, nullify, no_key)                    \
  O(VLMSignature, draft, VLMLocalMessage, signature, nullify, no_key)                  \
  M(VLMSignature, signature_attachments, VLMSignatureAttachment, signature, cascade)

#define VLM_FIELDS_VLMAction(A, O, M)                                                    \
  A(VLMAction, action_type, String, plain)                                               \
  A(VLMAction, action_run_state, Int16, plain)                                           \
  A(VLMAction, action_error, String, plain)                                              \
  A(VLMAction, action_retry, Int16, plain)                                               \
  A(VLMAction, action_is_retryable, Int16, plain)                                        \
  A(VLMAction, action_no_run, Int16, plain)                                              \
  A(VLMAction, action_group, Int16, plain)                                               \
  A(VLMAction, action_account_group, Int16, plain)                                       \
  A(VLMAction, action_has_parent, Int16, plain)                                          \
  A(VLMAction, action_is_undo, Int16, plain)                                             \
  A(VLMAction, action_is_redo, Int16, plain)                                             \
  A(VLMAction, action_is_undoable, Int16, plain)                                         \
  A(VLMAction, action_is_redoable, Int16, plain)                                         \
  A(VLMAction, action_message_labels, String, plain)                                     \
  A(VLMAction, action_needs_update_before_running, Int16, plain)                         \
  A(VLMAction, action_temp_remove_folder, Int16, plain)                                  \
  A(VLMAction, attachment_calendar_action, Int16, plain)                                 \
  A(VLMAction, attachment_calendar_event_uid, String, plain)                             \
  A(VLMAction, attachment_calendar_id, String, plain)                                    \
  A(VLMAction, date, Date, plain)                                                        \
  A(VLMAction, draft_delete_local, Int16, plain)                                         \
  A(VLMAction, draft_include_attachments, Int16, plain)                                  \
  A(VLMAction, draft_send_archive, Int16, plain)                                         \
  O(VLMAction, action_account, VLMAccount, actions, nullify, no_key)                     \
  O(VLMAction, action_attachment, VLMAttachment, actions, nullify, no_key)               \
  O(VLMAction, action_current_folder, VLMFolder, current_folder_actions, nullify, no_key) \
  M(VLMAction, action_folders_add, VLMFolder, folder_add_actions, nullify)               \
  M(VLMAction, action_folders_remove, VLMFolder, folder_remove_actions, nullify)         \
  M(VLMAction, action_messages, VLMMessage, actions, nullify)                            \
  M(VLMAction, action_threads, VLMThread, actions, nullify)                              \
  O(VLMAction, draft, VLMLocalMessage, actions_draft, nullify, no_key)                   \
  O(VLMAction, parent_action, VLMAction, sub_actions, nullify, no_key)                   \
  M(VLMAction, sub_actions, VLMAction, parent_action, cascade)                           \
  O(VLMAction, undo_action, VLMAction, original_undo_action, nullify, holds_key)         \
  O(VLMAction, original_undo_action, VLMAction, undo_action, nullify, no_key)            \
  O(VLMAction, redo_action, VLMAction, original_redo_action, nullify, holds_key)         \
  O(VLMAction, original_redo_action, VLMAction, redo_action, nullify, no_key)

#define VLM_FIELDS_VLMContact(A, O, M)                        \
  A(VLMContact, addressType, Int16, plain)                    \
  A(VLMContact, firstName, String, plain)                     \
  A(VLMContact, lastName, String, plain)                      \
  A(VLMContact, fullName, String, folded)                     \
  A(VLMContact, group, Bool, plain)                           \
  A(VLMContact, identifier, String, plain)                    \
  A(VLMContact, mail, String, folded)                         \
  A(VLMContact, photoLink, String, plain)                     \
  A(VLMContact, provider, String, plain)                      \
  A(VLMContact, rank, Int32, plain)                           \
  A(VLMContact, uniqueContactId, String, indexed)             \
  M(VLMContact, contacts, VLMContact, none, nullify)

#define VLM_FIELDS_VLMApnToken(A, O, M)            \
  A(VLMApnToken, token, String, plain)             \
  A(VLMApnToken, environment, String, plain)       \
  A(VLMApnToken, date, Date, plain)

#define VLM_FIELDS_VLMIcon(A, O, M)               \
  A(VLMIcon, mail, String, indexed)               \
  A(VLMIcon, fetched, Int16, plain)               \
  A(VLMIcon, contact, Int16, plain)               \
  A(VLMIcon, gmail, Int16, plain)                 \
  A(VLMIcon, gravatar, Int16, plain)              \
  A(VLMIcon, storage, Int16, plain)               \
  A(VLMIcon, version, Int16, plain)

#define VLM_FIELDS_VLMSavedSearch(A, O, M)        \
  A(VLMSavedSearch, search, String, plain)        \
  A(VLMSavedSearch, date, Date, plain)

#define VLM_FIELDS_VLMSearchSuggestion(A, O, M)                                      \
  A(VLMSearchSuggestion, title, String, plain)                                       \
  A(VLMSearchSuggestion, date, Date, plain)                                          \
  A(VLMSearchSuggestion, search_index, Int64, plain)                                 \
  A(VLMSearchSuggestion, suggestion_type, Int16, plain)                              \
  O(VLMSearchSuggestion, message, VLMMessage, search_suggestion, nullify, holds_key)

// Indexes beyond the key columns and the indexed attributes: the message list reads one
// folder's rows newest first; synchronisation finds a message and a thread by account and
// Gmail id (the Message-ID text has its own, from its attribute), and a page of the thread-list
// sync reads the folder's rows within the page's span of internal dates; the start-up's reset
// of pending work finds the few local drafts among all messages without reading every message.
#define VLM_INDEXES(I)                          \
  I(VLMThreadSort, "folder", "date")            \
  I(VLMThreadSort, "folder", "internal_date")   \
  I(VLMMessage, "account", "gmailMessageId")    \
  I(VLMMessage, "account", "gmailId")           \
  I(VLMThread, "account", "gmailThreadId")      \
  I(VLMMessage, "local_draft")

// Substring indexes (entity, order key, folded attributes): the recipient suggestions find the
// contacts whose mail or full name holds the typed text, best ranked first.
#define VLM_TEXT_INDEXES(X) \
  X(VLMContact, "rank", "mail", "fullName")
