/*
 * Finds, creates and updates contact rows by a key made of mail and full name. Both
 * insert_contacts overloads build the key alike and differ in where they look for the row: in the
 * store, or in a map the caller filled through contacts_with_keys. Either way store_contact then
 * applies the same rules, so a change there affects both paths.
 */
#include "Contacts/Records/VLMContactText.h"
#include "Contacts/Records/VLMContactUtility.h"

#include <algorithm>

using nova::data::Key;

namespace {

// The inner trims clean each part and the outer one removes the joining blank when a part is
// empty: " Ann " and "Lee" give "Ann Lee", "Ann" and "" give "Ann", and two empty names give "".
std::string full_name_of(const std::string& first_name, const std::string& last_name) {
  return vlm_trim_white_space(vlm_trim_white_space(first_name) + " " + vlm_trim_white_space(last_name));
}

// The rules of insert_contacts once the row of the key is known (`contact`) or known to be missing.
VLMContact store_contact(VLMContact contact, const std::string& key, const std::string& full, const std::string& mail,
                         const std::string& first_name, const std::string& last_name, const std::string& identifier,
                         const std::string& provider, std::int16_t address_type, const std::string& photo_link,
                         bool only_new, nova::data::Transaction& transaction) {
  if (contact) {
    if (!photo_link.empty()) {
      // Only a link that is present but empty is filled in; an absent one stays absent, and one
      // with text is kept.
      if (std::optional<std::string> own = contact.photoLink(); own && own->empty()) contact.set_photoLink(photo_link);
    }
    contact.set_addressType(address_type);
    contact.set_provider(provider);
    // With only_new the caller gets nothing for an existing row, although its address type and
    // provider have just been updated.
    return only_new ? VLMContact() : contact;
  }

  contact = VLMContact::create(transaction);
  contact.set_addressType(address_type);
  contact.set_mail(vlm_normalised_mail(mail));
  contact.set_identifier(identifier);
  contact.set_firstName(first_name);
  contact.set_lastName(last_name);
  contact.set_fullName(full);
  contact.set_provider(provider);
  contact.set_photoLink(photo_link);
  // This is the very key the lookup used, so the next call with the same mail and name finds this
  // row instead of adding another.
  contact.set_uniqueContactId(key);
  return contact;
}

}  // namespace

VLMContact VLMContactUtility::insert_contacts(const std::string& mail, const std::string& first_name,
                                              const std::string& last_name, const std::string& identifier,
                                              const std::string& provider, std::int16_t address_type,
                                              const std::string& photo_link, bool only_new,
                                              nova::data::Transaction& transaction) {
  // This comes before the store is touched. An "@" anywhere in the text is enough; the address is
  // not checked further.
  if (mail.find('@') == std::string::npos) return {};
  const std::string full = full_name_of(first_name, last_name);
  const std::string key = unique_contact_id(mail, full);
  VLMContact found = VLMContact::fetch_one(transaction, VLMContact::request().where(Key("uniqueContactId") == key));
  return store_contact(found, key, full, mail, first_name, last_name, identifier, provider, address_type, photo_link,
                       only_new, transaction);
}

VLMContact VLMContactUtility::insert_contacts(const std::string& mail, const std::string& first_name,
                                              const std::string& last_name, const std::string& identifier,
                                              const std::string& provider, std::int16_t address_type,
                                              const std::string& photo_link, bool only_new, VLMContactsByKey& known,
                                              nova::data::Transaction& transaction) {
  if (mail.find('@') == std::string::npos) return {};
  const std::string full = full_name_of(first_name, last_name);
  const std::string key = unique_contact_id(mail, full);
  auto found = known.find(key);
  VLMContact contact = store_contact(found == known.end() ? VLMContact() : found->second, key, full, mail, first_name,
                                     last_name, identifier, provider, address_type, photo_link, only_new, transaction);
  // A row created here joins the map, so a later address with the same key in this run updates it
  // instead of creating a duplicate.
  if (found == known.end() && contact) known.emplace(key, contact);
  return contact;
}

VLMContactUtility::VLMContactsByKey VLMContactUtility::contacts_with_keys(const std::vector<std::string>& keys,
                                                                         nova::data::Transaction& transaction) {
  // Limits how many keys one query carries: 1200 keys are asked for in groups of 500, 500 and 200,
  // and an empty list asks nothing.
  constexpr std::size_t keys_a_query = 500;
  VLMContactsByKey found;
  for (std::size_t start = 0; start < keys.size(); start += keys_a_query) {
    std::vector<nova::data::Argument> some;
    for (std::size_t i = start; i < std::min(keys.size(), start + keys_a_query); ++i) some.emplace_back(keys[i]);
    for (VLMContact& contact : VLMContact::fetch(transaction, VLMContact::request().where(Key("uniqueContactId").in(some)))) {
      // emplace keeps the entry already there, so the first row fetched for a key wins. Keys
      // without a row are missing from the map, which insert_contacts takes to mean that the row
      // must be created.
      found.emplace(contact.uniqueContactId().value_or(""), contact);
    }
  }
  return found;
}

// Must build the key by the same steps as insert_contacts; otherwise rows loaded through
// contacts_with_keys would be missed there and created a second time.
std::string VLMContactUtility::key_of(const std::string& mail, const std::string& first_name,
                                      const std::string& last_name) {
  return unique_contact_id(mail, full_name_of(first_name, last_name));
}

std::string VLMContactUtility::unique_contact_id(const std::string& mail, const std::string& full_name) {
  return vlm_normalised_mail(mail) + "_" + vlm_lower_case(vlm_trim_white_space(full_name));
}

// Matches on the mail alone, so it can give several rows, one for each name the mail was stored
// with.
std::vector<VLMContact> VLMContactUtility::contacts_with_mail(const std::string& mail,
                                                              nova::data::Transaction& transaction) {
  return VLMContact::fetch(transaction, VLMContact::request().where(Key("mail") == vlm_normalised_mail(mail)));
}

std::string VLMContactUtility::display_string(const VLMContact& contact) {
  std::string line = contact.fullName().value_or("");
  if (std::optional<std::string> mail = contact.mail()) line += " <" + *mail + ">";
  return vlm_trim_white_space(line);
}
