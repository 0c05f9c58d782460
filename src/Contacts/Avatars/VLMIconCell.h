// What a list cell offers the avatar manager: a setter for the sender's picture. The message
// list's row cell implements it.
#pragma once

#include "Core/Caches/VLMImage.h"

#include <memory>
#include <optional>

class VLMIconCell {
 public:
  virtual ~VLMIconCell() = default;
  // Called on the main thread. Without image the cell changes nothing; `person` tells an
  // initials picture from a real avatar.
  virtual void set_icon(std::shared_ptr<const VLMImage> image, std::optional<bool> person) = 0;
};
