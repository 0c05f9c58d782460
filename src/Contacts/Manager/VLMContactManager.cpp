/*
 * Keeps one manager for the process and turns a finished operation into a callback with contacts
 * and error.
 */
#include "Contacts/Manager/VLMContactManager.h"

VLMContactManager& VLMContactManager::shared() {
  static VLMContactManager manager;
  return manager;
}

void VLMContactManager::deliver_contacts(const VLMBaseOperation* operation, const ContactsCallback& callback) {
  if (!callback) return;
  if (!operation) {
    callback(std::nullopt, std::nullopt);
    return;
  }
  // Result and error are passed on independently, so the callback has to look at both.
  callback(vlm_contact_list(operation->result()), operation->error());
}
