// The contacts of a Google contacts feed answer, stored through VLMContactUtility::insert_contacts.
// Only the members below are read; keys match exactly, and a member of another JSON kind than
// the one named counts as absent. A "list of objects" is an array all of whose elements are
// objects: an array holding anything else counts as absent as a whole.
//
//   {"feed": {"entry": [{"gd$email": [{"address": text}],
//                        "gd$name": {"gd$givenName": {"$t"}, "gd$familyName": {"$t"}},
//                        "title": {"$t"},          read only without a "gd$name" object
//                        "id": {"$t"},             its last path component is the identifier
//                        "link": [{"type", "href"}]}]}}
//
// Both functions run inside the caller's store transaction and throw the store's errors.
#pragma once

#include "Store/Entities/VLMEntities.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

// The rows created for the feed's entries, in feed order. Nothing for an answer without a
// "feed" object or an "entry" list of objects, and nothing when the account is gone or has no
// mail.
std::vector<VLMContact> insert_feed_contacts(const nlohmann::json& json, const VLMAccount& account,
                                             nova::data::Transaction& transaction);

// The rows created for one entry: one per address of "gd$email" that holds "@" once trimmed and
// lower-cased, with the entry's names, identifier and first "image…" link, provider the account's
// mail and address type 2. Rows that already exist take the provider, the type and (when theirs
// is empty) the photo link, and are not returned.
std::vector<VLMContact> insert_entry_contacts(const std::string& account_mail, const nlohmann::json& entry,
                                              nova::data::Transaction& transaction);
