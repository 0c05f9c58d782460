/*
 * Posts a domain to the icon service and wraps the answer's picture in a domain record. Inputs are
 * checked before the body is built, and the headers are filled while the body is still in place,
 * because one of them states its length.
 */
#include "Contacts/Avatars/Sources/VLMIconStorageConnOperation.h"

#include "Contacts/Avatars/Sources/VLMAvatarImageData.h"
#include "Contacts/Avatars/Sources/VLMStorageIconDomain.h"
#include "Contacts/Avatars/VLMAvatarSettings.h"
#include "Core/Errors/VLMErrorEnums.h"

#include <glib.h>
#include <nlohmann/json.hpp>

namespace {

std::string base64(const std::string& bytes) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  // GLib allocates the encoded text, so it is copied into a string before being released.
  std::string text = encoded;
  g_free(encoded);
  return text;
}

}  // namespace

nova::net::HttpRequest VLMIconStorageConnOperation::build_request() {
  if (!domain) throw VLMError(operation_error::invalid_input);
  if (!api_url || !VLMAvatarSettings::address_allowed(*api_url)) throw VLMError(operation_error::invalid_parameter);
  std::string body;
  try {
    // The dump throws when the domain isn't valid UTF-8; the handler turns that into the program's
    // own error type.
    body = nlohmann::json{{"domain", *domain}, {"version", 1}}.dump();
  } catch (const nlohmann::json::exception& error) {
    throw VLMError::foreign("json", error.id, error.what());
  }
  nova::net::HttpRequest request;
  request.method = "POST";
  request.url = *api_url;
  request.timeout = timeout;
  request.headers = {{"Content-Type", "application/json; charset=utf-8"},
                     {tqKAuthValue, base64(tqKey + ":" + tqValue)},
                     {"Content-Length", std::to_string(body.size())}};
  request.body = std::move(body);
  return request;
}

VLMValue VLMIconStorageConnOperation::parse_data(const std::string& data,
                                                 const std::optional<nova::net::HttpResponse>& response) {
  // An error page is no answer: the next request, or the built-in icon, applies.
  if (!response || response->status < 200 || response->status >= 300) return VLMValue();
  auto found = std::make_shared<VLMStorageIconDomain>();
  found->domain = domain.value_or("");
  // The image may be null, yet the record still counts as an answer, and
  // VLMIconFetchStorageOperation stops at it.
  found->image = vlm_decode_avatar_image(data);
  return VLMStorageIconDomainPtr(found);
}

std::string VLMIconStorageConnOperation::description() const {
  return tag() + " domain " + domain.value_or("nil") + " isCancelled " + (is_cancelled() ? "true" : "false");
}
