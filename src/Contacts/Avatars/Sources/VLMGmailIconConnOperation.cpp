/*
 * Picks the account's own photo link out of the previous step's links and turns the fetched body
 * into an image. The check whether to run and the request URL both derive the link afresh through
 * photo_url, so they agree as long as the previous result and the account stay unchanged.
 */
#include "Contacts/Avatars/Sources/VLMGmailIconConnOperation.h"

#include "Contacts/Avatars/Sources/VLMAvatarImageData.h"
#include "Contacts/Records/VLMContactText.h"

#include <glib.h>

VLMGmailIconConnOperation::VLMGmailIconConnOperation() { log_error = false; }

std::optional<std::string> VLMGmailIconConnOperation::photo_url_of(const std::vector<std::string>& links,
                                                                   const std::string& account_mail) {
  const std::string account = vlm_lower_case(account_mail);
  // An empty string occurs in every link, so without this return the first decodable link would be
  // taken.
  if (account.empty()) return std::nullopt;
  for (const std::string& link : links) {
    gchar* decoded = g_uri_unescape_string(link.c_str(), nullptr);
    if (!decoded) continue;  // not percent-decodable
    const std::string lower = vlm_lower_case(decoded);
    g_free(decoded);
    // A link containing "%40" is compared as "@", but the undecoded link is returned for the
    // request.
    if (lower.find(account) != std::string::npos) return link;
  }
  return std::nullopt;
}

std::optional<std::string> VLMGmailIconConnOperation::photo_url() {
  if (!account_shadow) return std::nullopt;
  VLMOperationPtr previous = previous_operation();
  if (!previous) return std::nullopt;
  std::optional<std::vector<std::string>> links = previous->result().as<std::vector<std::string>>();
  if (!links) return std::nullopt;
  return photo_url_of(*links, account_shadow->mail);
}

bool VLMGmailIconConnOperation::should_execute() { return photo_url().has_value(); }

std::optional<std::string> VLMGmailIconConnOperation::request_url() { return photo_url(); }

VLMValue VLMGmailIconConnOperation::decode_data(const std::string& data) {
  std::shared_ptr<const VLMImage> image = vlm_decode_avatar_image(data);
  // An empty value, not a null image pointer, stands for no photo.
  if (!image) return VLMValue();
  return image;
}
