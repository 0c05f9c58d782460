// One icon-service request: POST <service>/api/big with the JSON body {"domain": d,
// "version": 1}, "Content-Type: application/json; charset=utf-8", its Content-Length, and the
// credential header (named by tqKAuthValue) carrying the standard Base64 of "tqKey:tqValue".
// The answer's body is the icon: a non-empty 2xx body gives a VLMStorageIconDomainPtr (its image
// none when the body is no picture); an empty body, or any answer outside 2xx, gives nothing.
#pragma once

#include "Accounts/Url/VLMUrlConnOperation.h"

#include <chrono>
#include <optional>
#include <string>

class VLMIconStorageConnOperation : public VLMUrlConnOperation {
 public:
  std::string tqKAuthValue;  // the credential header's name
  std::string tqKey;         // the credential's user part
  std::string tqValue;       // the credential's secret part
  std::optional<std::string> api_url;
  std::optional<std::string> domain;
  std::chrono::milliseconds timeout{60000};

  // Fails with operation_error.invalid_input without domain, operation_error.invalid_parameter
  // without a usable api_url.
  nova::net::HttpRequest build_request() override;
  VLMValue parse_data(const std::string& data, const std::optional<nova::net::HttpResponse>& response) override;

  // The same request; the credential never appears in the operation's description or its log.
  std::string description() const override;
};
