// The fetch of one account's photo of a mail. Of the photo links the step before found, the
// first whose percent-decoded form, lower-cased, contains the account's mail is fetched (as
// stored) through the account's session fetcher, which sends the account's credentials only
// over its Google hosts. Without such a link nothing is asked and the step finishes with
// nothing. The result is the photo; a body that is no picture gives none. Its failures are not
// logged.
#pragma once

#include "Accounts/Google/VLMUrlServiceConnGmailOperation.h"

#include <optional>
#include <string>
#include <vector>

class VLMGmailIconConnOperation : public VLMUrlServiceConnGmailOperation {
 public:
  VLMGmailIconConnOperation();

  // The link of this account among the step before's links, if any.
  std::optional<std::string> photo_url();
  // The rule itself: the first link whose decoded, lower-cased form contains `account_mail`.
  static std::optional<std::string> photo_url_of(const std::vector<std::string>& links, const std::string& account_mail);

  bool should_execute() override;
  std::optional<std::string> request_url() override;
  VLMValue decode_data(const std::string& data) override;
};
