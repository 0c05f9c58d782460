/*
 * Copies a contact attribute by attribute with no checks. Absent text stays an empty optional
 * instead of becoming empty text, so a reader can still tell a missing name from a blank one.
 */
#include "Store/Shadows/VLMContactShadow.h"

std::shared_ptr<VLMContactShadow> VLMContactShadow::make(const VLMContact& contact) {
  auto shadow = std::make_shared<VLMContactShadow>();
  shadow->zguid = contact.zguid();
  shadow->contact = VLMShadowRef<VLMContact>(contact);
  shadow->mail = contact.mail();
  shadow->first_name = contact.firstName();
  shadow->last_name = contact.lastName();
  shadow->full_name = contact.fullName();
  shadow->identifier = contact.identifier();
  shadow->provider = contact.provider();
  shadow->photo_link = contact.photoLink();
  shadow->unique_contact_id = contact.uniqueContactId();
  shadow->address_type = contact.addressType();
  shadow->rank = contact.rank();
  return shadow;
}
