// The contacts of one account as the contacts feed serves them.
#pragma once

#include <string>
#include <vector>

namespace nova::google_fake {

struct Contact {
  std::string id;  // the last component of the entry's id
  std::string full_name;
  std::string given_name;
  std::string family_name;
  std::vector<std::string> emails;
  std::string photo;  // image bytes, empty without a photo
  std::string photo_type;
};

struct ContactBook {
  std::vector<Contact> contacts;

  const Contact* find(const std::string& id) const {
    for (const auto& contact : contacts) {
      if (contact.id == id) return &contact;
    }
    return nullptr;
  }
};

}  // namespace nova::google_fake
