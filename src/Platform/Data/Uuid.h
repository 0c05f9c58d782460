// UUIDs for uuid attributes: made fresh (time-ordered, version 7), written as the
// canonical 36-character lower-case text and read back from it.
#pragma once

#include "Platform/Data/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace nova::data {

UuidBytes new_uuid();
std::string uuid_text(const UuidBytes& uuid);
// Accepts the canonical form in either case; nothing for any other text.
std::optional<UuidBytes> parse_uuid(std::string_view text);

}  // namespace nova::data
