// What one avatar source, or the store step of a lookup, says about one mail.
#pragma once

#include "Contacts/Avatars/VLMIconModuleType.h"
#include "Core/Caches/VLMImage.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct VLMIconFetch {
  std::optional<std::string> mail;  // the normalised mail
  std::optional<std::string> name;  // the sender's name, normalised (lookups only)
  std::shared_ptr<const VLMImage> image;  // the picture found; none when the source found none
  icon_module_type icon_type = icon_module_type::icon_contacts;
  std::optional<std::string> gmail_mail;  // Gmail: the mail of the account whose photo it is
  std::optional<std::string> domain;      // storage: the domain whose icon it is
  // A source sets it; a lookup sets it only when the store names a saved source.
  bool valid = false;
};

using VLMIconFetchPtr = std::shared_ptr<VLMIconFetch>;
// The outcomes of the sources of one fetch, in fetch order.
using VLMIconFetchList = std::vector<VLMIconFetchPtr>;
