#include "Accounts/Newsletter/VLMGetDynIpOperation.h"

#include "Accounts/Newsletter/VLMNewsletterRequests.h"
#include "Accounts/Newsletter/VLMNewsletterSettings.h"
#include "Core/Errors/VLMErrorEnums.h"

namespace {

constexpr std::string_view kMarker = "Address:";

// The text after the page's only "Address:", cut before the next "<" and without blanks and
// tabs at either end (line breaks stay); nothing unless the marker is there exactly once.
std::optional<std::string> address_in_page(const std::string& page) {
  std::size_t marker = page.find(kMarker);
  if (marker == std::string::npos) return std::nullopt;
  std::size_t start = marker + kMarker.size();
  if (page.find(kMarker, start) != std::string::npos) return std::nullopt;
  std::size_t end = page.find('<', start);
  std::string address = page.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::size_t first = address.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return address.substr(first, address.find_last_not_of(" \t") - first + 1);
}

}  // namespace

nova::net::HttpRequest VLMGetDynIpOperation::build_request() {
  return vlm_get_request(vlm_service_url(VLMNewsletterSettings::shared().check_page_address, "/cgi-bin/check_ip.cgi"));
}

void VLMGetDynIpOperation::complete_response(VLMValue result, std::optional<nova::net::HttpResponse>,
                                             std::optional<VLMError> error) {
  if (error) {
    finish(VLMValue(), std::move(error));
    return;
  }
  std::optional<std::string> page = vlm_utf8_text(result);
  if (!page) {
    finish(VLMValue(), VLMError(data_error::missing_data));
    return;
  }
  finish(address_in_page(*page), std::nullopt);
}
