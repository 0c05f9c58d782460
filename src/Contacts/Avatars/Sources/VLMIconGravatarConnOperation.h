// The Gravatar request of one mail: GET <service>/avatar/<md5 of the normalised mail as 32
// lower-case hexadecimal digits>?s=256&d=404, without credentials. The result is the picture; a
// 404 (or any answer outside 2xx), an empty body or a body that is no picture give none.
#pragma once

#include "Accounts/Url/VLMUrlConnOperation.h"

#include <optional>
#include <string>

class VLMIconGravatarConnOperation : public VLMUrlConnOperation {
 public:
  std::optional<std::string> mail;
  // The service; VLMAvatarSettings::shared() when not set.
  std::optional<std::string> service_address;

  // Fails with operation_error.invalid_input without mail, operation_error.invalid_parameter
  // when the service's address is not usable.
  nova::net::HttpRequest build_request() override;
  VLMValue parse_data(const std::string& data, const std::optional<nova::net::HttpResponse>& response) override;

  // "/avatar/" + hash + "?s=256&d=404".
  static std::string avatar_path(const std::string& mail);
};
