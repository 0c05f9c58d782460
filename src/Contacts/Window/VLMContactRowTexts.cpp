/*
 * Builds the two display lines of a contact from its stored fields, without writing to the row.
 */
#include "Contacts/Window/VLMContactRowTexts.h"

#include "Contacts/Records/VLMContactText.h"
#include "Contacts/Records/VLMContactUtility.h"

std::optional<std::string> vlm_contact_first_line(const VLMContact& contact) {
  const std::optional<std::string> mail = contact.mail();
  if (!mail) return std::nullopt;
  const std::string name = vlm_trim_white_space(contact.fullName().value_or(""));
  if (name.empty() || name == *mail) return *mail;
  return *mail + " - " + name + " " + std::to_string(contact.rank());
}

std::optional<std::string> vlm_contact_second_line(const VLMContact& contact) {
  switch (contact.addressType()) {
    case static_cast<std::int16_t>(contact_address_type::app): return std::string("App");
    case static_cast<std::int16_t>(contact_address_type::contacts): return std::string("Contacts");
    // A missing provider gives an empty line, whereas an unknown address type gives none.
    case static_cast<std::int16_t>(contact_address_type::account): return contact.provider().value_or("");
    default: return std::nullopt;
  }
}
