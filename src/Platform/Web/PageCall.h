// The one form in which the program calls a function of its own pages with an argument: the
// function's name, "('", the base64 text (standard alphabet, no line breaks) of the argument's
// JSON, and "')"; without an argument the name followed by "();". The page decodes the base64
// and parses the JSON itself, so nothing of the argument's text (quotes, backslashes, line
// breaks, any character) can reach the script outside that one quoted base64 run.
//
//   view.js_call("vlm_set_icon", nlohmann::json{{"icon_path", "../Icons/a.png"}});
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nova::web {

// An argument that JSON cannot carry: not an object or an array, a text that is not UTF-8, a
// number that is not finite.
class PageCallError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The script that calls `function` with `argument`; throws PageCallError for an argument that
// cannot be serialised.
std::string page_call_script(std::string_view function, const nlohmann::json* argument);

// Base64 of RFC 4648 in the standard alphabet with padding and no line breaks.
std::string base64_encode(std::string_view bytes);
// Strict: only the standard alphabet, a length that is a multiple of four, padding only at the
// end and no bits set past the data; nothing otherwise (blanks and line breaks included).
std::optional<std::string> base64_decode(std::string_view text);

// A page's answer (JSON text, as WebView gives it) as a yes or no: an error gives false with the
// error; true or false gives that value; no answer ("null") or any other value calls nothing.
void js_result_to_bool(const std::optional<std::string>& json, const std::optional<std::string>& error,
                       const std::function<void(bool, std::optional<std::string>)>& completion);

}  // namespace nova::web
