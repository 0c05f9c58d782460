/*
 * Walks a parsed feed answer and stores one contact per usable address. The small readers at the
 * top turn a missing member or one of the wrong JSON kind into null or nothing, so the code below
 * needs no checks of its own before reading. The feed function settles the account's mail once,
 * then hands each entry to the entry function, which gathers the shared fields first and the
 * addresses last.
 */
#include "Contacts/Google/VLMContactFeed.h"

#include "Contacts/Records/VLMContactText.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Formats/Text/VLMMailText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

using nlohmann::json;

namespace {

// The member when it is of the kind asked for, else null.
const json* object_member(const json& parent, const char* key) {
  if (!parent.is_object()) return nullptr;
  const auto found = parent.find(key);
  // The pointer leads into the parent, so it holds only as long as that document lives unchanged.
  return found != parent.end() && found->is_object() ? &*found : nullptr;
}

const json* object_list_member(const json& parent, const char* key) {
  if (!parent.is_object()) return nullptr;
  const auto found = parent.find(key);
  if (found == parent.end() || !found->is_array()) return nullptr;
  // An empty array passes this test and is returned as a list, over which the callers' loops
  // simply do nothing.
  const bool all_objects = std::all_of(found->begin(), found->end(), [](const json& item) { return item.is_object(); });
  return all_objects ? &*found : nullptr;
}

std::optional<std::string> text_member(const json& parent, const char* key) {
  if (!parent.is_object()) return std::nullopt;
  const auto found = parent.find(key);
  if (found == parent.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The "$t" text of the object under `key`.
std::optional<std::string> t_text(const json& parent, const char* key) {
  const json* holder = object_member(parent, key);
  return holder ? text_member(*holder, "$t") : std::nullopt;
}

// Given and family name, in that order. A "gd$name" object wins even when it holds neither part:
// the result is then two empty texts and the title is not tried.
std::pair<std::string, std::string> entry_names(const json& entry) {
  if (const json* name = object_member(entry, "gd$name")) {
    return {t_text(*name, "gd$givenName").value_or(""), t_text(*name, "gd$familyName").value_or("")};
  }
  if (const std::optional<std::string> title = t_text(entry, "title")) return VLMAddressUtility::split_name(*title);
  return {"", ""};
}

std::string entry_photo(const json& entry) {
  const json* links = object_list_member(entry, "link");
  if (!links) return "";
  for (const json& link : *links) {
    const std::optional<std::string> type = text_member(link, "type");
    if (!type || type->rfind("image", 0) != 0) continue;
    // An image link without a text "href" does not end the search; the next link is tried.
    if (const std::optional<std::string> href = text_member(link, "href")) return *href;
  }
  return "";
}

}  // namespace

std::vector<VLMContact> insert_feed_contacts(const json& answer, const VLMAccount& account,
                                             nova::data::Transaction& transaction) {
  const json* feed = object_member(answer, "feed");
  if (!feed) return {};
  const json* entries = object_list_member(*feed, "entry");
  if (!entries) return {};
  // An account that is gone must be caught before its mail is read.
  if (!account) return {};
  const std::optional<std::string> account_mail = account.mail();
  if (!account_mail) return {};
  std::vector<VLMContact> created;
  for (const json& entry : *entries) {
    for (VLMContact& contact : insert_entry_contacts(*account_mail, entry, transaction)) created.push_back(contact);
  }
  return created;
}

std::vector<VLMContact> insert_entry_contacts(const std::string& account_mail, const json& entry,
                                              nova::data::Transaction& transaction) {
  const json* emails = object_list_member(entry, "gd$email");
  if (!emails) return {};
  const auto [first, last] = entry_names(entry);
  // An id ending in "/base/1f" gives "1f"; an entry without an id goes on with an empty text.
  const std::string identifier = vlm_last_path_component(t_text(entry, "id").value_or(""));
  const std::string photo = entry_photo(entry);
  std::vector<VLMContact> created;
  for (const json& email : *emails) {
    const std::optional<std::string> address = text_member(email, "address");
    if (!address) continue;
    const std::string mail = vlm_normalised_mail(*address);
    // One unusable address is skipped alone; the entry's other addresses are still stored.
    if (mail.empty() || mail.find('@') == std::string::npos) continue;
    VLMContact contact = VLMContactUtility::insert_contacts(mail, first, last, identifier, account_mail,
                                                            static_cast<std::int16_t>(contact_address_type::account),
                                                            photo, true, transaction);
    // Null stands for a row that already existed, which is not counted as created.
    if (contact) created.push_back(contact);
  }
  return created;
}
