/*
 * Builds the newsletter sign-up as one JSON POST and judges the answer. build_request settles the
 * IP address and the installation identifier, then hands over to body_text, which gathers the
 * locale, the looked-up facts from the shared VLMLocalInfo and the app's configuration.
 * complete_response then turns the service's text into success or an error.
 */
#include "Accounts/Newsletter/VLMCloudFunctionChimpOperation.h"

#include "Accounts/Newsletter/VLMInstallationLocale.h"
#include "Accounts/Newsletter/VLMLocalInfo.h"
#include "Accounts/Newsletter/VLMNewsletterRequests.h"
#include "Accounts/Newsletter/VLMNewsletterSettings.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"

#include <glib.h>
#include <nlohmann/json.hpp>

namespace {

// An absent value leaves its key out of the body altogether; no null is written.
void put_when_present(nlohmann::json& body, const char* key, const std::optional<std::string>& value) {
  if (value) body[key] = *value;
}

// g_base64_encode returns a buffer the caller owns, so it is copied into the string and then
// released with g_free. The bytes "abc" become "YWJj".
std::string base64(const std::string& bytes) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string text(encoded);
  g_free(encoded);
  return text;
}

}  // namespace

// Dereferences mail and mail_chimp_list unchecked, so build_request must test both before it calls
// this.
std::string VLMCloudFunctionChimpOperation::body_text(const std::string& api_key, const std::string& installation_id) {
  VLMLocalInfo& info = VLMLocalInfo::shared();
  const VLMConfig& config = VLMConfig::shared();
  nlohmann::json body = nlohmann::json::object();
  body["list_id"] = mail_chimp_list->name;
  body["api_key"] = api_key;
  body["mail"] = *mail;
  put_when_present(body, "CONFIRM_IP", ip);
  body["TIMEZONE"] = vlm_ascii_upper(vlm_local_time_zone_id());
  std::optional<std::string> country = vlm_locale_country_code();
  put_when_present(body, "CC", country);
  // The name is derived from the locale's code, so without a code both keys stay out. The keys
  // ending in "_R" carry the looked-up facts instead, and the two sets may differ.
  if (country) put_when_present(body, "COUNTRY", vlm_locale_country_name(*country));
  put_when_present(body, "LANGUAGE", vlm_locale_language_code());
  put_when_present(body, "CC_R", info.my_country_code());
  put_when_present(body, "COUNTRY_R", info.my_country_name());
  put_when_present(body, "CONTINENT_R", info.my_continent_code());
  put_when_present(body, "DEVICE", config.device_family());
  body["UUID"] = installation_id;
  body["ADD"] = 1;
  body["GDPR"] = 1;
  put_when_present(body, "APPID", config.app_id);
  try {
    // dump throws when a string is not valid UTF-8; the catch below turns that into a VLMError.
    return body.dump();
  } catch (const nlohmann::json::exception& error) {
    throw VLMError::foreign("json", error.id, error.what());
  }
}

nova::net::HttpRequest VLMCloudFunctionChimpOperation::build_request() {
  if (!mail || !mail_chimp_list) throw VLMError(data_error::missing_email);
  // Read at this point because a lookup run ahead of this request may have filled my_ip after the
  // operation was set up.
  if (!ip) ip = VLMLocalInfo::shared().my_ip();
  if (!ip) {
    if (VLMOperationPtr previous = previous_operation()) ip = vlm_text_member(previous->result(), "ip");
  }
  VLMNewsletterSettings settings = VLMNewsletterSettings::shared();
  std::string installation_id = settings.installation_id;
  if (installation_id.empty()) installation_id = VLMConfig::shared().serial_number.value_or("");

  nova::net::HttpRequest request;
  request.method = "POST";
  request.url = vlm_service_url(settings.cloud_function_address, "/nl1");
  request.timeout = std::chrono::seconds(60);
  // The body must be complete before the headers are built, since Content-Length is taken from its
  // size in bytes.
  request.body = body_text(settings.mailing_list_api_key, installation_id);
  request.headers = {{"Content-Type", "application/json; charset=utf-8"},
                     {settings.credential_header_name, base64(settings.cloud_function_credential)},
                     {"Content-Length", std::to_string(request.body.size())}};
  return request;
}

void VLMCloudFunctionChimpOperation::complete_response(VLMValue result, std::optional<nova::net::HttpResponse>,
                                                       std::optional<VLMError> error) {
  // Any text other than "nl_kok" replaces the given error too, and the comparison is exact:
  // "nl_kok" with a line break after it counts as a failure.
  if (std::optional<std::string> answer = vlm_utf8_text(result)) {
    if (*answer == "nl_kok") {
      finish(std::move(result), std::move(error));
      return;
    }
    ::log_error("VLMCloudFunctionChimpOperation error " + *answer);
    finish(VLMValue(), VLMError(data_error::server_registration));
    return;
  }
  finish(std::move(result), std::move(error));
}
