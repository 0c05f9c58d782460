// Address headers as address records of the store: one VLMAddress per distinct pair of mail and
// name, keyed by `uniqueAddressId`, created once and never rewritten here. The functions that take
// a transaction run inside the caller's store transaction and pass store errors on; the others
// are pure.
//
//   VLMAddress from = VLMAddressUtility::parse_address_list("Ann Lee <ann@x.org>", t);
//   std::vector<VLMAddress> to = VLMAddressUtility::split_addresses(to_header, t);
#pragma once

#include "Formats/Addresses/VLMRecipientType.h"
#include "Store/Entities/VLMEntities.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class VLMAddressUtility {
 public:
  VLMAddressUtility() = delete;

  // The address key: mail and name each trimmed of white space, joined by "_", lower-cased.
  static std::string clean_mail(std::string_view mail, std::string_view name);
  // (first, last): the first blank-separated word and the rest; a one-word name is a last name.
  static std::pair<std::string, std::string> split_name(std::string_view name);
  // The record of the pair, found by its key (unsaved records of the transaction included) or
  // created; a null handle when the mail is empty after trimming.
  static VLMAddress get_address(std::string_view mail, std::string_view name, nova::data::Transaction& transaction);
  // One address as a header writes it: "Name <mail>" or a bare mail. A null handle when blank or
  // without a mail.
  static VLMAddress parse_address_list(std::string_view text, nova::data::Transaction& transaction);
  // Every address of a header value, in text order, duplicates kept. Addresses are separated by
  // commas outside double quotes and angle brackets; one that gives no record is skipped with the
  // warning "nil addr for " and the whole value.
  static std::vector<VLMAddress> split_addresses(std::string_view text, nova::data::Transaction& transaction);
  // The name as stored when it holds more than white space, else the mail, else the localised
  // "Unknown"; empty for a null handle. With `html_escape` the text is escaped for a page.
  static std::string display_name(const VLMAddress& address, bool html_escape = false);
  // The localised label of a header row ("From:", "To:" …; the subject row has none).
  static std::string address_type_label(recipient_type type);
};
