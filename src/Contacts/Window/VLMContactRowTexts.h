// The two lines the contacts window shows for one contact:
//   first line   the mail; with a full name that, trimmed, is neither empty nor the mail:
//                mail, " - ", the name, a blank and the rank ("a@x.org - Ann Lee 12");
//   second line  the origin: "App" (address type 0), "Contacts" (1), the provider (2, empty
//                without one).
// None for a contact without mail, or of another address type. Read inside a store transaction.
#pragma once

#include "Store/Entities/VLMEntities.h"

#include <optional>
#include <string>

std::optional<std::string> vlm_contact_first_line(const VLMContact& contact);
std::optional<std::string> vlm_contact_second_line(const VLMContact& contact);
