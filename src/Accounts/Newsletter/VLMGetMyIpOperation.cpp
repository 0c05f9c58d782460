/*
 * Asks the IP echo service for the caller's public address and passes its JSON object on, with the
 * request and the answer handled by the shared newsletter helpers.
 */
#include "Accounts/Newsletter/VLMGetMyIpOperation.h"

#include "Accounts/Newsletter/VLMNewsletterRequests.h"
#include "Accounts/Newsletter/VLMNewsletterSettings.h"

nova::net::HttpRequest VLMGetMyIpOperation::build_request() {
  // The empty suffix leaves the address as configured, a trailing "/" included.
  return vlm_get_request(vlm_service_url(VLMNewsletterSettings::shared().ip_echo_address, ""));
}

void VLMGetMyIpOperation::complete_response(VLMValue result, std::optional<nova::net::HttpResponse>,
                                            std::optional<VLMError> error) {
  vlm_finish_with_json_object(*this, std::move(result), std::move(error));
}
