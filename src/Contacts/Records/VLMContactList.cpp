/*
 * Converts between contact rows, generic operation results and typed contact lists.
 */
#include "Contacts/Records/VLMContactList.h"

VLMValueList vlm_contact_results(const std::vector<VLMContact>& contacts) {
  VLMValueList results;
  results.reserve(contacts.size());
  for (const VLMContact& contact : contacts) results.emplace_back(VLMContactShadow::make(contact));
  return results;
}

std::optional<VLMContactShadowList> vlm_contact_list(const VLMValue& result) {
  const VLMValueList* values = result.list();
  if (!values) return std::nullopt;
  VLMContactShadowList contacts;
  contacts.reserve(values->size());
  for (const VLMValue& value : *values) {
    const auto* contact = value.get<std::shared_ptr<VLMContactShadow>>();
    // One value of another kind rejects the whole list, so a caller never gets a partial one. An
    // empty list passes and gives an empty list, not nothing.
    if (!contact) return std::nullopt;
    contacts.push_back(*contact);
  }
  return contacts;
}
