// A value snapshot of a contact, as the contact operations hand their rows to other threads.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class VLMContactShadow {
 public:
  // Reads the contact inside the caller's transaction; never fails.
  static std::shared_ptr<VLMContactShadow> make(const VLMContact& contact);

  std::string zguid;
  VLMShadowRef<VLMContact> contact;
  std::optional<std::string> mail;
  std::optional<std::string> first_name;
  std::optional<std::string> last_name;
  std::optional<std::string> full_name;
  std::optional<std::string> identifier;
  std::optional<std::string> provider;
  std::optional<std::string> photo_link;
  std::optional<std::string> unique_contact_id;
  std::int16_t address_type = 0;
  std::int32_t rank = 0;
};
