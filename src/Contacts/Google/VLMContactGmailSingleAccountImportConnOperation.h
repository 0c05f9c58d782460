// The request of one account's contacts feed: an authorised GET of the feed's base
// (GoogleEndpoints::contacts) with "/m8/feeds/contacts/default/full?alt=json&v=3.0&max-results=1000000",
// the whole address book in one JSON answer. Its result is the JSON value read (object or
// array); a body that is no JSON fails with the reader's error.
#pragma once

#include "Accounts/Google/VLMUrlServiceConnGmailOperation.h"

class VLMContactGmailSingleAccountImportConnOperation : public VLMUrlServiceConnGmailOperation {
 public:
  static constexpr const char* feed_path = "/m8/feeds/contacts/default/full";
  static constexpr const char* feed_query = "alt=json&v=3.0&max-results=1000000";

  std::optional<std::string> request_url() override;
  VLMValue decode_data(const std::string& data) override;
};
