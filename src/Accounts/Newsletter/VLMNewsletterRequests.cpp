/*
 * Helpers shared by the newsletter operations: they check and join service addresses, prepare GET
 * requests, and read text or JSON out of a VLMValue. Addresses are checked before a request is
 * built, and answers that do not have the expected form become an absent value or missing_data.
 */
#include "Accounts/Newsletter/VLMNewsletterRequests.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <arpa/inet.h>
#include <glib.h>
#include <nlohmann/json.hpp>

#include <map>

namespace {

// The size test leaves room for "://" after the scheme and keeps the comparison within the view,
// which need not end in a null. Case is ignored, so "HTTPS" matches.
bool starts_with_scheme(std::string_view address, std::string_view scheme) {
  if (address.size() < scheme.size() + 3) return false;
  return g_ascii_strncasecmp(address.data(), scheme.data(), scheme.size()) == 0 &&
         address.substr(scheme.size(), 3) == "://";
}

bool is_web_address(std::string_view address) {
  for (char c : address) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f) return false;
  }
  std::size_t host_start;
  if (starts_with_scheme(address, "https")) {
    host_start = 8;
  } else if (starts_with_scheme(address, "http")) {
    host_start = 7;
  } else {
    return false;
  }
  std::string_view authority = address.substr(host_start);
  // The authority ends at the first "/", "?" or "#": "host:8443/nl?x" gives "host:8443". An "@" is
  // refused only there, so one in the path is allowed.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  return !authority.empty() && authority.find('@') == std::string_view::npos;
}

}  // namespace

// Only the address is checked, so the caller must encode whatever it puts into the suffix. A path
// suffix strips every trailing "/", while a "?" suffix keeps them. An unset, empty address throws.
std::string vlm_service_url(std::string address, std::string_view suffix) {
  if (!suffix.empty() && suffix.front() == '/') {
    while (!address.empty() && address.back() == '/') address.pop_back();
  }
  if (!is_web_address(address)) throw VLMError(gmail_error::invalid_url);
  return address + std::string(suffix);
}

nova::net::HttpRequest vlm_get_request(std::string url) {
  nova::net::HttpRequest request;
  request.url = std::move(url);
  request.timeout = std::chrono::seconds(60);
  return request;
}

bool vlm_is_ip_literal(std::string_view text) {
  if (text.empty() || text.size() > INET6_ADDRSTRLEN) return false;
  // inet_pton needs a null-terminated string, hence the copy. The buffer has the size of an IPv6
  // address, which holds an IPv4 one as well.
  std::string address(text);
  unsigned char buffer[sizeof(struct in6_addr)];
  return inet_pton(AF_INET, address.c_str(), buffer) == 1 || inet_pton(AF_INET6, address.c_str(), buffer) == 1;
}

std::optional<std::string> vlm_text_member(const VLMValue& value, const std::string& key) {
  if (const auto* object = value.get<nlohmann::json>()) {
    if (!object->is_object()) return std::nullopt;
    // A member of another type, such as a number, counts as absent; it is not converted.
    auto member = object->find(key);
    if (member == object->end() || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
  }
  // VLMLookupMap is this same map type, so the result of a VLMLocalInfoOperation can be read here
  // too.
  if (const auto* map = value.get<std::map<std::string, std::string>>()) {
    auto member = map->find(key);
    if (member == map->end()) return std::nullopt;
    return member->second;
  }
  return std::nullopt;
}

std::optional<std::string> vlm_utf8_text(const VLMValue& value) {
  const auto* bytes = value.get<std::string>();
  // With an explicit length, g_utf8_validate also refuses text that contains null bytes.
  if (!bytes || !g_utf8_validate(bytes->data(), static_cast<gssize>(bytes->size()), nullptr)) return std::nullopt;
  return *bytes;
}

// Has to be applied before the operations run.
void vlm_chain_flags_off(const VLMOperationList& ops) {
  for (const VLMOperationPtr& op : ops) {
    op->cancel_interrupt_chain = false;
    op->error_interrupt_chain = false;
    op->propagate_error_to_parent = false;
  }
}

void vlm_finish_with_json_object(VLMBaseOperation& op, VLMValue result, std::optional<VLMError> error) {
  if (error) {
    op.finish(VLMValue(), std::move(error));
    return;
  }
  // The pointer leads into result, so it must not be used once result has been moved below. A JSON
  // array or number ends in missing_data.
  const auto* object = result.get<nlohmann::json>();
  if (object && object->is_object()) {
    op.finish(std::move(result), std::nullopt);
    return;
  }
  op.finish(VLMValue(), VLMError(data_error::missing_data));
}
