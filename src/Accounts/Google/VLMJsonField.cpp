/*
 * Shares the URL operations' JSON reader, so bad text fails identically in both.
 */
#include "Accounts/Google/VLMJsonField.h"

#include "Accounts/Url/VLMUrlConnOperation.h"

nlohmann::json vlm_json_parse(const std::string& text) {
  return *VLMUrlJsonConnOperation::parse_json(text).get<nlohmann::json>();
}
