/*
 * Builds the Gravatar request from the mail's hash and decodes the answer. The same normalisation
 * has to precede each hash, because a different spelling would give a different path.
 */
#include "Contacts/Avatars/Sources/VLMIconGravatarConnOperation.h"

#include "Contacts/Avatars/Sources/VLMAvatarImageData.h"
#include "Contacts/Avatars/VLMAvatarSettings.h"
#include "Contacts/Records/VLMContactText.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Utilities/VLMMd5.h"

#include <cstdio>

std::string VLMIconGravatarConnOperation::avatar_path(const std::string& mail) {
  std::string hash;
  for (std::uint8_t byte : md5(vlm_normalised_mail(mail))) {
    // Two digits and the terminating zero; a byte of 10 gives "0a", so 16 bytes make 32
    // characters.
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02hhx", byte);
    hash += pair;
  }
  // The d=404 parameter makes Gravatar answer 404 for an unknown hash instead of sending a default
  // picture.
  return "/avatar/" + hash + "?s=256&d=404";
}

nova::net::HttpRequest VLMIconGravatarConnOperation::build_request() {
  if (!mail) throw VLMError(operation_error::invalid_input);
  const VLMAvatarSettings settings = VLMAvatarSettings::shared();
  const std::string address = service_address.value_or(settings.gravatar_address);
  // The check covers an address set on the operation as well as the one from the settings.
  if (!VLMAvatarSettings::address_allowed(address)) throw VLMError(operation_error::invalid_parameter);
  nova::net::HttpRequest request;
  request.url = address + avatar_path(*mail);
  request.timeout = settings.request_timeout;
  return request;
}

VLMValue VLMIconGravatarConnOperation::parse_data(const std::string& data,
                                                  const std::optional<nova::net::HttpResponse>& response) {
  if (!response || response->status < 200 || response->status >= 300) return VLMValue();
  std::shared_ptr<const VLMImage> image = vlm_decode_avatar_image(data);
  if (!image) return VLMValue();
  return image;
}
