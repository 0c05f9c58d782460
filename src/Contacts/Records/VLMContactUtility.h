// The contact rows of the store: the one function through which every writer creates or updates
// a row, the lookups by mail, the text shown for a row, and the ranking of a message's addresses.
// All functions run inside a store transaction the caller owns and throw the store's errors.
//
// A row is one pair of normalised mail (VLMContactText.h) and full name; its key is
// `uniqueContactId` = normalised mail + "_" + lower-case(trim(full name)). The mail, the names,
// the identifier and the key are written when the row is created and never changed; the
// address type and the provider follow the latest writer.
#pragma once

#include "Contacts/Records/VLMContactRank.h"
#include "Store/Entities/VLMEntities.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// addressType values of a contact row.
enum class contact_address_type : std::int16_t { app = 0, contacts = 1, account = 2 };

class VLMContactUtility {
 public:
  VLMContactUtility() = delete;

  // Finds the row of (mail, trim(trim(first) + " " + trim(last))) or creates it. A found row
  // takes `address_type` and `provider`, and `photo_link` when that is not empty and its own is
  // present and empty; it is returned unless `only_new`. A new row keeps the names as given
  // (untrimmed), stores the normalised mail and starts at rank 0. Nothing, and no write, when
  // the mail holds no "@".
  static VLMContact insert_contacts(const std::string& mail, const std::string& first_name, const std::string& last_name,
                                    const std::string& identifier, const std::string& provider,
                                    std::int16_t address_type, const std::string& photo_link, bool only_new,
                                    nova::data::Transaction& transaction);
  // Rows by key, looked up together, for a writer that stores many addresses in one transaction
  // (the address-book import): the overload below finds rows there instead of asking the store
  // for each (a lookup writes every row still pending first, one statement a row) and adds the
  // rows it creates. The store's first row of a key stands for it.
  using VLMContactsByKey = std::unordered_map<std::string, VLMContact>;
  static VLMContactsByKey contacts_with_keys(const std::vector<std::string>& keys, nova::data::Transaction& transaction);
  static VLMContact insert_contacts(const std::string& mail, const std::string& first_name, const std::string& last_name,
                                    const std::string& identifier, const std::string& provider,
                                    std::int16_t address_type, const std::string& photo_link, bool only_new,
                                    VLMContactsByKey& known, nova::data::Transaction& transaction);
  // The key insert_contacts gives the row of (mail, first name, last name).
  static std::string key_of(const std::string& mail, const std::string& first_name, const std::string& last_name);
  static std::string unique_contact_id(const std::string& mail, const std::string& full_name);
  // Every row whose mail is the normalised form of `mail`, in the store's order.
  static std::vector<VLMContact> contacts_with_mail(const std::string& mail, nova::data::Transaction& transaction);
  // The line of a suggestion list: "Full Name <mail>", "<mail>" without a name, trimmed.
  static std::string display_string(const VLMContact& contact);

  // Applies one event to one message: the sender for trash (only when never opened), open (only
  // when opened fewer than 2 times) and star; every recipient for sent. Gives the contacts whose
  // rank moved, once per address that reached them, and then sets the thread's
  // `last_change_date` to now; an empty list, and no write, when nothing moved.
  static std::vector<VLMContact> rank_message(const VLMMessage& message, contact_rank rank,
                                              nova::data::Transaction& transaction);
  // Adds the event's amount to every contact of each address's mail, in order, repeats
  // included. An address with no contact gets an "App" contact (first name its full name)
  // unless the event is a trash.
  static std::vector<VLMContact> update_rank(const std::vector<VLMAddress>& addresses, contact_rank rank,
                                             nova::data::Transaction& transaction);
};
