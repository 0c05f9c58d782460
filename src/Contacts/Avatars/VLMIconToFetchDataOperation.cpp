/*
 * Finds the avatar record by normalised mail, marks it as taken and passes on a snapshot for the
 * later steps.
 */
#include "Contacts/Avatars/VLMIconToFetchDataOperation.h"

#include "Contacts/Records/VLMContactText.h"
#include "Store/Entities/VLMEntities.h"

VLMIconShadowPtr VLMIconToFetchDataOperation::transaction_body(nova::data::Transaction& transaction) {
  const std::string m = vlm_normalised_mail(force_mail);
  VLMIcon record = VLMIcon::fetch_one(transaction, VLMIcon::request().where(nova::data::Key("mail") == m));
  if (!record) return nullptr;
  const std::optional<std::string> mail = record.mail();
  if (!mail) transaction.cancel();
  record.set_fetched(1);
  auto shadow = std::make_shared<VLMIconShadow>();
  shadow->mail = *mail;
  // The reference lets the last step find the same record again in its own transaction.
  shadow->icon = VLMShadowRef<VLMIcon>(record);
  return shadow;
}
