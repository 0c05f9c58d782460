/*
 * Turns a mailto link into recipients and a subject. The text is cut at its separators first and
 * each piece is decoded afterwards, so an escaped comma or ampersand stays part of its value. For
 * "mailto:a,b?cc=c" the part before the question mark fills `to` with a and b, and the field adds
 * c to `cc`. One escape that does not decode in a part that is used rejects the whole link.
 */
#include "Toolkit/Helpers/VLMMailtoLink.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

// Empty pieces are kept: "a," gives "a" and "", and an empty text gives one empty piece. The views
// point into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    // With no separator left, the end is the text's size, so `start` moves one past it and the
    // loop stops.
    const std::size_t end = std::min(text.find(separator, start), text.size());
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::optional<std::string> unescape(std::string_view text) {
  // GLib needs a terminated string, which a view into the middle of the link is not.
  const std::string copy(text);
  std::unique_ptr<char, decltype(&g_free)> decoded(g_uri_unescape_string(copy.c_str(), nullptr), &g_free);
  if (!decoded) return std::nullopt;
  return std::string(decoded.get());
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Adds the decoded addresses of a comma-separated list; false when an escape does not decode.
bool add_addresses(std::string_view list, std::vector<std::string>& into) {
  for (std::string_view part : split(list, ',')) {
    auto address = unescape(part);
    if (!address) return false;
    // Blank entries, as from a doubled comma, are dropped without failing the link.
    if (auto clean = trimmed(*address); !clean.empty()) into.push_back(std::move(clean));
  }
  return true;
}

}  // namespace

std::optional<VLMMailtoLink> VLMMailtoLink::parse(const std::string& uri) {
  constexpr std::string_view scheme = "mailto:";
  if (uri.size() < scheme.size() || g_ascii_strncasecmp(uri.c_str(), scheme.data(), scheme.size()) != 0) {
    return std::nullopt;
  }
  std::string_view rest = std::string_view(uri).substr(scheme.size());
  // Drops the fragment; without a '#', find gives npos and substr keeps everything.
  rest = rest.substr(0, rest.find('#'));
  const std::size_t question = rest.find('?');
  VLMMailtoLink link;
  if (!add_addresses(rest.substr(0, question), link.to)) return std::nullopt;
  if (question == std::string_view::npos) return link;
  for (std::string_view field : split(rest.substr(question + 1), '&')) {
    const std::size_t equals = field.find('=');
    // A field without '=' is skipped. Fields with other names are ignored as well, and their
    // values are never decoded.
    if (equals == std::string_view::npos) continue;
    const std::string name(field.substr(0, equals));
    const std::string_view value = field.substr(equals + 1);
    bool ok = true;
    if (g_ascii_strcasecmp(name.c_str(), "to") == 0) {
      // Adds to the addresses already taken from before the question mark.
      ok = add_addresses(value, link.to);
    } else if (g_ascii_strcasecmp(name.c_str(), "cc") == 0) {
      ok = add_addresses(value, link.cc);
    } else if (g_ascii_strcasecmp(name.c_str(), "bcc") == 0) {
      ok = add_addresses(value, link.bcc);
    } else if (g_ascii_strcasecmp(name.c_str(), "subject") == 0) {
      auto subject = unescape(value);
      ok = subject.has_value();
      // A repeated subject replaces the earlier one, while repeated address fields add up.
      if (ok) link.subject = std::move(*subject);
    }
    if (!ok) return std::nullopt;
  }
  return link;
}
