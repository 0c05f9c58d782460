// A mail domain and the icon found for it (none when the answer was no picture).
#pragma once

#include "Core/Caches/VLMImage.h"

#include <memory>
#include <string>

struct VLMStorageIconDomain {
  std::string domain;
  std::shared_ptr<const VLMImage> image;
};

using VLMStorageIconDomainPtr = std::shared_ptr<const VLMStorageIconDomain>;
