/*
 * Maps the avatar sources to their raw text and back through one shared table, so the two
 * directions agree.
 */
#include "Contacts/Avatars/VLMIconModuleType.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<icon_module_type, std::string_view>, 4> raw_values = {{
    {icon_module_type::icon_contacts, "Contact"},
    {icon_module_type::icon_gravatar, "Gravatar"},
    {icon_module_type::icon_gmail, "Gmail"},
    {icon_module_type::icon_storage, "Storage"},
}};

}  // namespace

std::string_view raw_value(icon_module_type type) {
  for (const auto& [value, raw] : raw_values) {
    if (value == type) return raw;
  }
  // Reached only by a value outside the enumeration, as the table holds all four cases.
  return "Contact";
}

// The match is exact, including case: "Gmail" is found, "gmail" is not.
std::optional<icon_module_type> icon_module_type_from_raw(std::string_view raw) {
  for (const auto& [value, text] : raw_values) {
    if (text == raw) return value;
  }
  return std::nullopt;
}
