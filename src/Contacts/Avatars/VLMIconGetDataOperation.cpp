/*
 * Answers from the mail's record, inside one transaction, which source has a saved picture. An
 * unknown mail gets a record here, and its answer stays invalid, as does that of a record whose
 * fetch has not been recorded yet.
 */
#include "Contacts/Avatars/VLMIconGetDataOperation.h"

#include "Contacts/Records/VLMContactText.h"
#include "Store/Entities/VLMEntities.h"
#include "Core/Errors/VLMErrorEnums.h"

#include <utility>

namespace {

// The value of `fetched` once a fetch has recorded its outcome.
constexpr std::int16_t fetch_recorded = 2;

}  // namespace

VLMIconFetchPtr VLMIconGetDataOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!mail || !user_name) throw VLMError(operation_error::invalid_input);
  const std::string m = vlm_normalised_mail(*mail);
  auto fetch = std::make_shared<VLMIconFetch>();
  fetch->mail = m;
  fetch->name = vlm_normalised_mail(*user_name);
  // Only a starting value: it says nothing about a source until valid is true.
  fetch->icon_type = icon_module_type::icon_contacts;

  VLMIcon record = VLMIcon::fetch_one(transaction, VLMIcon::request().where(nova::data::Key("mail") == m));
  if (!record) {
    VLMIcon::create(transaction).set_mail(m);
    return fetch;
  }
  if (record.fetched() != fetch_recorded) return fetch;

  fetch->mail = record.mail();
  const std::pair<std::int16_t, icon_module_type> saved[] = {
      {record.contact(), icon_module_type::icon_contacts},
      {record.gmail(), icon_module_type::icon_gmail},
      {record.gravatar(), icon_module_type::icon_gravatar},
      {record.storage(), icon_module_type::icon_storage},
  };
  // The first flag above zero wins: contact 0, gmail 1 and gravatar 1 give icon_gmail. With no
  // such flag, valid stays false.
  for (const auto& [flag, type] : saved) {
    if (flag > 0) {
      fetch->valid = true;
      fetch->icon_type = type;
      break;
    }
  }
  return fetch;
}
