/*
 * Builds error values whose texts are all computed at construction. An enumeration's error finds
 * its case name by position in the case list and takes its own message or the generic one; a
 * foreign error brings its text along. text serves the logs and what, while localized_description
 * serves the user.
 */
#include "Core/Errors/VLMError.h"

#include "Core/Errors/VLMErrorEnums.h"

#include <vector>

namespace {

constexpr std::string_view kGenericMessage = "A generic error has occured";

// The n-th name of a comma-separated case list, blanks trimmed.
std::string nth_case(std::string_view list, int index) {
  // Counts commas up to the wanted piece: index 1 of "cancel, state_mismatch" is "
  // state_mismatch", trimmed to "state_mismatch". A negative index or one past the end gives an
  // empty name.
  int current = 0;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    if (current == index) {
      std::string_view name = list.substr(start, end - start);
      while (!name.empty() && (name.front() == ' ' || name.front() == '\n')) name.remove_prefix(1);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\n')) name.remove_suffix(1);
      return std::string(name);
    }
    ++current;
    start = end + 1;
  }
  return {};
}

// The three enumerations that carry messages of their own; every other one has none.
std::string own_message(std::string_view domain, int code) {
  if (domain == VLMErrorEnumInfo<action_error>::name) return std::string(kGenericMessage);
  if (domain == VLMErrorEnumInfo<js_error>::name) return "Invalid Action";
  if (domain == VLMErrorEnumInfo<data_error>::name) {
    // Chosen by enumerator and not by number, so these messages stay with their cases when the
    // list is reordered.
    switch (static_cast<data_error>(code)) {
      case data_error::invalid_email: return "Invalid Email";
      case data_error::account_mail_already_exist: return "Account already present";
      case data_error::cannot_tweet: return "Cannot post on Twitter";
      default: return std::string(kGenericMessage);
    }
  }
  return {};
}

}  // namespace

std::string vlm_generic_error_text(std::string_view domain, int code) {
  // For code 1 of login_error this ends in "(login_error error 1.)".
  return "The operation couldn't be completed. (" + std::string(domain) + " error " + std::to_string(code) + ".)";
}

VLMError::VLMError(std::string_view domain, int code, std::string_view case_list)
    : domain_(domain), code_(code), case_name_(nth_case(case_list, code)) {
  description_ = own_message(domain_, code_);
  if (description_.empty()) description_ = vlm_generic_error_text(domain_, code_);
  // Comes last because text reads the fields set before it. Storing the result lets what return a
  // pointer without building a string, which could throw.
  what_ = text();
}

VLMError VLMError::foreign(std::string domain, int code, std::string description) {
  VLMError error;
  error.foreign_ = true;
  error.domain_ = std::move(domain);
  error.code_ = code;
  // Reads error.domain_ because the parameter was moved from above. An empty description gets the
  // generic text, so the user never sees a blank message.
  error.description_ = description.empty() ? vlm_generic_error_text(error.domain_, code) : std::move(description);
  error.what_ = error.text();
  return error;
}

std::string VLMError::text() const {
  if (foreign_) return domain_ + " " + std::to_string(code_) + ": " + description_;
  return domain_ + "." + case_name_;
}

std::string VLMError::localized_description() const { return description_; }
