/*
 * Runs the IP lookup and then the country lookup as children and merges their answers into one
 * map. The order matters twice: the country request can fall back on the address found before it,
 * and its values overwrite earlier ones in lookup_map.
 */
#include "Accounts/Newsletter/VLMLocalInfoOperation.h"

#include "Accounts/Newsletter/VLMAllIpOperation.h"
#include "Accounts/Newsletter/VLMCountryCodeOperation.h"
#include "Accounts/Newsletter/VLMNewsletterRequests.h"

#include <memory>

namespace {

void copy_member(const VLMValue& from, const std::string& member, VLMLookupMap& to, const std::string& key) {
  if (auto text = vlm_text_member(from, member)) to[key] = std::move(*text);
}

}  // namespace

void VLMLocalInfoOperation::execute() {
  if (!network_lookup) {
    finish(VLMValue(), std::nullopt);
    return;
  }
  auto all_ip = std::make_shared<VLMAllIpOperation>();
  auto country = std::make_shared<VLMCountryCodeOperation>();
  // With the flags off, a failed IP lookup does not keep the country lookup from running.
  vlm_chain_flags_off({all_ip, country});
  // The callback holds this operation weakly, so it does not keep it alive; if the operation is
  // gone, nothing is finished.
  std::weak_ptr<VLMBaseOperation> weak = shared_operation();
  run_children_then({all_ip, country}, [weak](const VLMOperationList& ops) {
    if (auto self = weak.lock()) self->finish(lookup_map(ops), std::nullopt);
  });
}

VLMLookupMap VLMLocalInfoOperation::lookup_map(const VLMOperationList& ops) {
  VLMLookupMap map;
  for (const VLMOperationPtr& op : ops) {
    VLMValue result = op->result();
    if (dynamic_cast<VLMAllIpOperation*>(op.get())) {
      if (const auto* text = result.get<std::string>()) {
        if (!text->empty()) map["ip"] = *text;
      } else {
        // An echo answer with "cc" "FR" sets "country_code" to "FR"; a country service answer of
        // "DE" then replaces it, while one without that member leaves "FR".
        copy_member(result, "ip", map, "ip");
        copy_member(result, "cc", map, "country_code");
      }
    } else if (dynamic_cast<VLMCountryCodeOperation*>(op.get())) {
      for (const char* key : {"country_code", "continent_code", "country"}) copy_member(result, key, map, key);
    }
  }
  return map;
}
