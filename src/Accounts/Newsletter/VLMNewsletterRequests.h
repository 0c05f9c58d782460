// What the requests of the newsletter sign-up share: service addresses, the IP literal test,
// and the reading of their answers.
#pragma once

#include "Core/Errors/VLMError.h"
#include "Core/Operations/VLMValue.h"
#include "Platform/Net/HttpTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class VLMBaseOperation;

// `address` followed by `suffix` (a path loses a trailing "/" of the address first). Throws
// gmail_error.invalid_url unless the address is an http or https address of a host made only
// of printable ASCII, without user information.
std::string vlm_service_url(std::string address, std::string_view suffix);

// A GET of `url` with the protocol's default caching and the 60-second time-out.
nova::net::HttpRequest vlm_get_request(std::string url);

// True for a numeric IPv4 ("192.0.2.1") or IPv6 ("2001:db8::1") address, and nothing else.
bool vlm_is_ip_literal(std::string_view text);

// The text member `key` of a value that is a map with text keys (a JSON object or a map from
// text to text); nothing when the value is no such map or the member is missing or not text.
std::optional<std::string> vlm_text_member(const VLMValue& value, const std::string& key);

// The value as text when it holds bytes that are valid UTF-8.
std::optional<std::string> vlm_utf8_text(const VLMValue& value);

// Turns cancel_interrupt_chain, error_interrupt_chain and propagate_error_to_parent off: each
// operation runs whatever happened before it, and its error stays with it.
void vlm_chain_flags_off(const std::vector<std::shared_ptr<VLMBaseOperation>>& ops);

// The end of a JSON lookup: an error finishes `op` with it, a JSON object finishes it with
// the object, anything else (an empty answer too) with data_error.missing_data.
void vlm_finish_with_json_object(VLMBaseOperation& op, VLMValue result, std::optional<VLMError> error);
