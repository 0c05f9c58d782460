// The public IP address from the IP echo service: its JSON object, of which "ip" and "cc"
// (both text) are read.
#pragma once

#include "Accounts/Url/VLMUrlConnOperation.h"

class VLMGetMyIpOperation : public VLMUrlJsonConnOperation {
 public:
  // A GET of the echo service's address.
  nova::net::HttpRequest build_request() override;
  // The JSON object; data_error.missing_data for anything else, an empty answer included.
  void complete_response(VLMValue result, std::optional<nova::net::HttpResponse> response,
                         std::optional<VLMError> error) override;
};
