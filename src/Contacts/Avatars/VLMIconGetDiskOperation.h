// The file step of an avatar lookup: reads the picture that the store step names from the icon
// folder, or, when no source has one, asks the initials module. Never goes to the network, and
// a missing or unreadable file is no error: the answer then has no image.
#pragma once

#include "Contacts/Avatars/VLMGetIconInfo.h"
#include "Contacts/Avatars/VLMIconFetch.h"
#include "Contacts/Avatars/VLMImagePath.h"
#include "Core/Operations/VLMOperation.h"

#include <optional>

class VLMIconGetDiskOperation : public VLMOperation<VLMGetIconResultPtr> {
 public:
  VLMIconFetchPtr icon_fetch;  // taken from the step before when not set
  VLMGetIconInfoPtr icon_info;

  void execute() override;

  // The saved file of the outcome's source: for Gmail the first account folder (names starting
  // with "." skipped) that holds a file of the mail; else VLMIconManager::icon_file_path.
  static std::optional<VLMImagePath> find_icon_file(const VLMGetIconInfo& info, const VLMIconFetch& fetch);
  // A storage outcome's domain file: the last two labels of a domain of three or more first,
  // then the whole domain. Writes the domain it tries into fetch.domain.
  static std::optional<VLMImagePath> find_domain_icon(const VLMGetIconInfo& info, VLMIconFetch& fetch);
};
