// Who a reply, reply-all or forward goes to. The user's own addresses (every address of the
// sending account, its mail and all its aliases', also when an alias sends; letter case aside)
// are left out of To and Cc; each exact stored mail occurs once in a list (a later address of
// the same mail replaces the earlier one), in no defined order. Addresses without mail are
// skipped. Call inside the transaction of the entities.
//
// Part of the namespace whose record-making half lives with the action records.
#pragma once

#include "Actions/Records/VLMDraftRecipientUtility.h"
#include "Drafts/Create/VLMFilledRecipients.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <vector>

namespace VLMDraftRecipientUtility {

// `from` is the sender's address row (none without a mail); a reply fills To, a reply-all To,
// Cc and Bcc; every other type leaves the lists absent.
VLMFilledRecipients fill_recipients(composer_type type, const VLMAccount& sender, const VLMMessage& source,
                                    nova::data::Transaction& transaction);
// A Reply-To that is not an own address alone for a reply; else (and for a reply-all, added to
// it) the To (a reply only when the source lies in Sent) and the From that are not own
// addresses; the From even when own when nothing else is left.
std::vector<VLMAddress> reply_to_recipients(composer_type type, const VLMAccount& sender, const VLMMessage& source,
                                            nova::data::Transaction& transaction);
// The source's Cc without the own addresses.
std::vector<VLMAddress> reply_all_cc_recipients(composer_type type, const VLMAccount& sender,
                                                const VLMMessage& source, nova::data::Transaction& transaction);
// The source's Bcc, own addresses included.
std::vector<VLMAddress> reply_all_bcc_recipients(const VLMMessage& source, nova::data::Transaction& transaction);

}  // namespace VLMDraftRecipientUtility
