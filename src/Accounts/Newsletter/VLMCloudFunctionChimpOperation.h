// The sign-up request: posts an address, the mailing list and the facts of this installation
// as one JSON object to the newsletter's cloud function, which answers "nl_kok" when the
// address joined.
#pragma once

#include "Accounts/Newsletter/TQMailChimpList.h"
#include "Accounts/Url/VLMUrlConnOperation.h"

#include <optional>
#include <string>

class VLMCloudFunctionChimpOperation : public VLMUrlConnOperation {
 public:
  std::optional<std::string> mail;
  // When absent: the shared VLMLocalInfo's my_ip, else the "ip" the operation before it found.
  std::optional<std::string> ip;
  std::optional<TQMailChimpList> mail_chimp_list;

  // The POST to "/nl1" of the cloud function. Fails with data_error.missing_email without a
  // mail or a list, gmail_error.invalid_url when the address does not parse, and with the JSON
  // writer's error when the body cannot be written.
  nova::net::HttpRequest build_request() override;
  // Success is the answer "nl_kok", exactly; any other text is logged and fails with
  // data_error.server_registration. An answer that is no text (or none) ends with the given
  // result and error.
  void complete_response(VLMValue result, std::optional<nova::net::HttpResponse> response,
                         std::optional<VLMError> error) override;

 private:
  std::string body_text(const std::string& api_key, const std::string& installation_id);
};
