/*
 * Asks the IP-to-country service about one address and finishes with its JSON object.
 * address_to_ask picks the address, build_request puts it into the query with the token, and
 * vlm_finish_with_json_object sorts the answer.
 */
#include "Accounts/Newsletter/VLMCountryCodeOperation.h"

#include "Accounts/Newsletter/VLMLocalInfo.h"
#include "Accounts/Newsletter/VLMNewsletterRequests.h"
#include "Accounts/Newsletter/VLMNewsletterSettings.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Net/UrlEncoding.h"

#include <vector>

std::optional<std::string> VLMCountryCodeOperation::address_to_ask() {
  std::vector<std::optional<std::string>> candidates{ip, VLMLocalInfo::shared().my_ip()};
  if (VLMOperationPtr previous = previous_operation()) {
    VLMValue found = previous->result();
    candidates.push_back(vlm_text_member(found, "ip"));
    // The previous result may be an object with an "ip" member or the bare address as text, so
    // both forms are tried.
    if (const auto* text = found.get<std::string>()) candidates.push_back(*text);
  }
  // Text that is not an address literal never goes into the query: it counts as absent.
  for (auto& candidate : candidates) {
    if (candidate && vlm_is_ip_literal(*candidate)) return candidate;
  }
  return std::nullopt;
}

nova::net::HttpRequest VLMCountryCodeOperation::build_request() {
  std::optional<std::string> address = address_to_ask();
  if (!address) throw VLMError(data_error::missing_data);
  VLMNewsletterSettings settings = VLMNewsletterSettings::shared();
  // The address has passed the literal test and goes in as it is; the token may hold any
  // characters and is percent-encoded so that it cannot break the query.
  std::string query = "?ip=" + *address + "&auth=" + nova::net::percent_encode(settings.ip_country_token);
  return vlm_get_request(vlm_service_url(settings.ip_country_address, query));
}

void VLMCountryCodeOperation::complete_response(VLMValue result, std::optional<nova::net::HttpResponse>,
                                                std::optional<VLMError> error) {
  vlm_finish_with_json_object(*this, std::move(result), std::move(error));
}
