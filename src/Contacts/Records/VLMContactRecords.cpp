#include "Contacts/Records/VLMContactText.h"
#include "Contacts/Records/VLMContactUtility.h"

using nova::data::Key;

VLMContact VLMContactUtility::insert_contacts(const std::string& mail, const std::string& first_name,
                                              const std::string& last_name, const std::string& identifier,
                                              const std::string& provider, std::int16_t address_type,
                                              const std::string& photo_link, bool only_new,
                                              nova::data::Transaction& transaction) {
  if (mail.find('@') == std::string::npos) return {};
  const std::string full =
      vlm_trim_white_space(vlm_trim_white_space(first_name) + " " + vlm_trim_white_space(last_name));
  const std::string key = unique_contact_id(mail, full);

  VLMContact contact = VLMContact::fetch_one(transaction, VLMContact::request().where(Key("uniqueContactId") == key));
  if (contact) {
    if (!photo_link.empty()) {
      if (std::optional<std::string> own = contact.photoLink(); own && own->empty()) contact.set_photoLink(photo_link);
    }
    contact.set_addressType(address_type);
    contact.set_provider(provider);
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
  contact.set_uniqueContactId(key);
  return contact;
}

std::string VLMContactUtility::unique_contact_id(const std::string& mail, const std::string& full_name) {
  return vlm_normalised_mail(mail) + "_" + vlm_lower_case(vlm_trim_white_space(full_name));
}

std::vector<VLMContact> VLMContactUtility::contacts_with_mail(const std::string& mail,
                                                              nova::data::Transaction& transaction) {
  return VLMContact::fetch(transaction, VLMContact::request().where(Key("mail") == vlm_normalised_mail(mail)));
}

std::string VLMContactUtility::display_string(const VLMContact& contact) {
  std::string line = contact.fullName().value_or("");
  if (std::optional<std::string> mail = contact.mail()) line += " <" + *mail + ">";
  return vlm_trim_white_space(line);
}
