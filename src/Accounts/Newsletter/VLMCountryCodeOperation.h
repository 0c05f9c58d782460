// The country and continent of an IP address from the IP-to-country service: its JSON object,
// of which "country_code", "continent_code" and "country" (all text) are read.
#pragma once

#include "Accounts/Url/VLMUrlConnOperation.h"

#include <optional>
#include <string>

class VLMCountryCodeOperation : public VLMUrlJsonConnOperation {
 public:
  // The address to ask about; when absent, the shared VLMLocalInfo's my_ip, else the address
  // the operation before it in its chain found.
  std::optional<std::string> ip;

  // A GET of the service's address followed by "?ip=", the address and "&auth=" with the
  // token. Only an IPv4 or IPv6 address literal is asked about; without one, fails with
  // data_error.missing_data.
  nova::net::HttpRequest build_request() override;
  // The JSON object; data_error.missing_data for anything else, an empty answer included.
  void complete_response(VLMValue result, std::optional<nova::net::HttpResponse> response,
                         std::optional<VLMError> error) override;

 private:
  std::optional<std::string> address_to_ask();
};
