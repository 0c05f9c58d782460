// The avatar sources. Each source's raw value is also the name of its folder in the icon folder;
// the cases are in the order of the table the sources are known by, not in fetch order
// (Contacts, Gmail, Gravatar, storage).
#pragma once

#include <optional>
#include <string_view>

enum class icon_module_type { icon_contacts, icon_gravatar, icon_gmail, icon_storage };

// "Contact", "Gravatar", "Gmail", "Storage".
std::string_view raw_value(icon_module_type type);
// The case of a raw value; none for any other text ("Person" included).
std::optional<icon_module_type> icon_module_type_from_raw(std::string_view raw);
