/*
 * Turns the text of address headers into stored VLMAddress records, and records and header rows
 * into text for display. split_addresses cuts a header value into pieces, parse_address_list
 * separates name and mail in a piece, and get_address looks the pair up under the key from
 * clean_mail before it creates a record. The transaction is the state these steps share: it
 * answers the lookup, holds new records and remembers handles by key. A null handle means there
 * was no usable mail; split_addresses logs it and goes on with the next piece.
 */
#include "Formats/Addresses/VLMAddressUtility.h"

#include "Core/Logging/VLMLog.h"
#include "Formats/Text/VLMMailText.h"
#include "Core/Utilities/VLMLocalized.h"

#include <glib.h>

namespace {

// The pieces of a header value between the commas that separate addresses: commas inside a
// quoted name ("Lee, Ann") or inside angle brackets belong to their address. A value whose
// quotes or brackets never close is cut at every comma.
std::vector<std::string_view> address_pieces(std::string_view text) {
  // The pieces are views into `text`, with the white space around them kept, so the text must
  // outlive them.
  std::vector<std::string_view> pieces;
  bool quoted = false;
  bool escaped = false;
  int angle = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // The character after a backslash is passed over, so an escaped quote does not end the
      // quoted name.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') quoted = true;
    else if (c == '<') ++angle;
    else if (c == '>' && angle > 0) --angle;
    else if (c == ',' && angle == 0) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  if (!quoted && angle == 0) return pieces;

  pieces.clear();
  start = 0;
  for (size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',', start)) {
    pieces.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

std::string without_quotes(std::string_view text) { return vlm_trim_white_space(vlm_replace_all(text, '"', ' ')); }

}  // namespace

std::string VLMAddressUtility::clean_mail(std::string_view mail, std::string_view name) {
  return vlm_lower_case(vlm_trim_white_space(mail) + "_" + vlm_trim_white_space(name));
}

// Expects a trimmed name, as get_address passes it: a leading blank would give an empty first
// name.
std::pair<std::string, std::string> VLMAddressUtility::split_name(std::string_view name) {
  const size_t blank = name.find(' ');
  if (blank == std::string_view::npos) return {std::string(), std::string(name)};
  return {vlm_trim_white_space(name.substr(0, blank)), vlm_trim_white_space(name.substr(blank + 1))};
}

VLMAddress VLMAddressUtility::get_address(std::string_view mail, std::string_view name,
                                          nova::data::Transaction& transaction) {
  const std::string normalized = vlm_lower_case(vlm_trim_white_space(mail));
  if (normalized.empty()) return {};
  const std::string key = clean_mail(normalized, name);
  // A bunch of messages names the same few people again and again: an address found or made
  // once is kept for the transaction.
  const std::string kept_as = "VLMAddress\x1f" + key;
  // A remembered record counts only while it still carries this key; otherwise the store is asked.
  if (const nova::data::Object kept = transaction.remembered(kept_as)) {
    const VLMAddress address(kept);
    if (address.uniqueAddressId() == key) return address;
  }
  if (VLMAddress found = VLMAddress::fetch_one(
          transaction, VLMAddress::request().where(nova::data::Key("uniqueAddressId") == key).limit(1))) {
    transaction.remember(kept_as, found.object());
    return found;
  }

  VLMAddress address = VLMAddress::create(transaction);
  address.set_mail(normalized);
  address.set_addressType(0);
  const std::string trimmed = vlm_trim_white_space(name);
  // A name with quotes stays whole as the first name, and no last name is set: splitting "Lee,
  // Ann" at its blank would make "Lee," the first name.
  if (trimmed.find('"') != std::string::npos) {
    const std::string first = without_quotes(trimmed);
    address.set_firstName(first);
    address.set_fullName(first);
  } else {
    const auto [first, last] = split_name(trimmed);
    address.set_firstName(without_quotes(first));
    address.set_lastName(without_quotes(last));
    address.set_fullName(without_quotes(trimmed));
  }
  address.set_uniqueAddressId(key);
  transaction.remember(kept_as, address.object());
  return address;
}

VLMAddress VLMAddressUtility::parse_address_list(std::string_view text, nova::data::Transaction& transaction) {
  if (vlm_trim_white_space(text).empty()) return {};
  const size_t first_bracket = text.find('<');
  if (first_bracket == std::string_view::npos) return get_address(text, "", transaction);
  const std::string name = vlm_trim_white_space(text.substr(0, first_bracket));
  const std::string mail = vlm_remove_all(text.substr(text.rfind('<') + 1), "<>");
  return get_address(mail, name, transaction);
}

std::vector<VLMAddress> VLMAddressUtility::split_addresses(std::string_view text, nova::data::Transaction& transaction) {
  std::vector<VLMAddress> addresses;
  if (vlm_trim_white_space(text).empty()) return addresses;
  // The pieces point into this string, so it has to live until the loop ends.
  const std::string value = vlm_trim_newlines(text);
  for (std::string_view piece : address_pieces(value)) {
    if (VLMAddress address = parse_address_list(piece, transaction)) {
      addresses.push_back(address);
    } else {
      log_warn("nil addr for " + std::string(text));
    }
  }
  return addresses;
}

std::string VLMAddressUtility::display_name(const VLMAddress& address, bool html_escape) {
  if (!address) return {};
  std::string text;
  const auto full_name = address.fullName();
  if (full_name && !vlm_trim_white_space(*full_name).empty()) {
    text = *full_name;
  } else if (const auto mail = address.mail()) {
    text = *mail;
  } else {
    text = vlm_localized("Unknown");
  }
  if (!html_escape) return text;
  // GLib returns a newly allocated string, which is copied into `out` before it is freed.
  gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  std::string out(escaped);
  g_free(escaped);
  return out;
}

std::string VLMAddressUtility::address_type_label(recipient_type type) {
  switch (type) {
    case recipient_type::from: return vlm_localized("From:");
    case recipient_type::to: return vlm_localized("To:");
    case recipient_type::cc: return vlm_localized("Cc:");
    case recipient_type::bcc: return vlm_localized("Bcc:");
    case recipient_type::replyto: return vlm_localized("Reply To:");
    case recipient_type::subject: return {};
    case recipient_type::date: return vlm_localized("Date:");
  }
  // Reached only by a value outside the enumerators, since the switch has no default.
  return {};
}
