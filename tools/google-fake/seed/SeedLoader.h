// Reads a seed folder: "manifest.json" naming the accounts, their labels, send-as addresses,
// messages (RFC 822 files with their labels), drafts, contacts and calendar events.
//
// {
//   "accounts": [{
//     "email": "alice@example.org",            required
//     "name": "Alice Example",                 display name (given and family names split from it)
//     "givenName": "Alice", "familyName": "Example", "userId": "1…",   optional
//     "picture": "pictures/alice.png",         optional, user info's picture and the avatar service's
//     "historyId": 1000,                       optional, the mailbox's first history id
//     "messageIds": "arrival" | "date",        how message ids are made (below; default "arrival")
//     "signature": "<div>…</div>",             the primary send-as address's signature
//     "sendAs": [{"sendAsEmail", "displayName", "replyToAddress", "signature", "treatAsAlias",
//                 "isDefault", "verificationStatus"}],           further send-as addresses
//     "labels": [{"name", "color": {"textColor", "backgroundColor"}, "messageListVisibility",
//                 "labelListVisibility"}],                         user labels, Label_1 … in order
//     "messages": [{"file": "messages/001.eml", "labels": ["INBOX", "UNREAD", "Work"],
//                   "internalDate": 1709283600000 | "2024-03-01T09:00:00Z", "thread": "key",
//                   "imported": true}],
//     "drafts": [{"file": "drafts/reply.eml", "thread": "key", "internalDate": …}],
//     "contacts": [{"name", "givenName", "familyName", "emails": […], "photo": "pictures/ann.png", "id"}],
//     "events": [ Calendar API Event resources: iCalUID, start and end required ]
//   }]
// }
//
// Message labels are label ids (system ones such as INBOX, STARRED, CATEGORY_SOCIAL) or names
// of the account's labels. Messages join threads by their In-Reply-To and References headers,
// in date order, or by a shared "thread" key. Files are named relative to the folder and must
// stay inside it.
//
// The messages arrive in date order, then the "imported" ones (mail imported into the account
// later, whatever its dates: Gmail gives it ids above those of the mail already there), then the
// drafts. Message ids follow that arrival order, as Gmail's do; "messageIds": "date" works them
// out from the internal dates instead, so that they sort as the dates do.
#pragma once

#include "server/FakeState.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace nova::google_fake {

struct SeedError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<std::unique_ptr<Account>> load_seed(const std::filesystem::path& folder);

}  // namespace nova::google_fake
