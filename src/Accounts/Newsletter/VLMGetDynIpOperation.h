// The public IP address from the check page: the text after its one "Address:", up to the
// next tag, without blanks and tabs around it.
#pragma once

#include "Accounts/Url/VLMUrlConnOperation.h"

class VLMGetDynIpOperation : public VLMUrlConnOperation {
 public:
  // A GET of "/cgi-bin/check_ip.cgi" on the check page's address.
  nova::net::HttpRequest build_request() override;
  // The address (possibly empty text); neither result nor error unless the page holds
  // "Address:" exactly once; data_error.missing_data for an empty answer or one that is not
  // UTF-8 text.
  void complete_response(VLMValue result, std::optional<nova::net::HttpResponse> response,
                         std::optional<VLMError> error) override;
};
