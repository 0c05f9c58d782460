/*
 * Converts send-as values from and to JSON text. Both directions go through visit_fields, so a key
 * cannot be spelled one way when read and another when written.
 */
#include "Accounts/Aliases/VLMGmailSendAs.h"

#include "Accounts/Google/VLMJsonField.h"

using nlohmann::json;

namespace vlm_send_as {
namespace {

// The resource's fields with their JSON keys, read and written from one list.
template <class SendAs, class Visit>
void visit_fields(SendAs& send_as, Visit visit) {
  // A field added to the struct needs a line here, or it is neither read nor written.
  visit("sendAsEmail", send_as.sendAsEmail);
  visit("displayName", send_as.displayName);
  visit("replyToAddress", send_as.replyToAddress);
  visit("signature", send_as.signature);
  visit("isPrimary", send_as.isPrimary);
  visit("isDefault", send_as.isDefault);
  visit("treatAsAlias", send_as.treatAsAlias);
  visit("verificationStatus", send_as.verificationStatus);
}

VLMGmailSendAs from_object(const json& object) {
  VLMGmailSendAs send_as;
  // T follows from each field's type, so the same visitor reads strings and booleans.
  visit_fields(send_as, [&]<class T>(const char* key, std::optional<T>& field) { field = vlm_json_field<T>(object, key); });
  return send_as;
}

}  // namespace

VLMGmailSendAs from_json(const std::string& text) { return from_object(vlm_json_parse(text)); }

VLMGmailSendAsList list_from_json(const std::string& text) {
  return VLMGmailSendAsList{vlm_json_list(vlm_json_parse(text), "sendAs", from_object)};
}

std::string to_json(const VLMGmailSendAs& send_as) {
  json object = json::object();
  visit_fields(send_as, [&](const char* key, const auto& field) {
    // Tests for presence, not value: displayName "Ann" with isDefault false gives
    // {"displayName":"Ann","isDefault":false}, and absent fields are left out instead of written
    // as null.
    if (field) object[key] = *field;
  });
  return object.dump();
}

}  // namespace vlm_send_as
