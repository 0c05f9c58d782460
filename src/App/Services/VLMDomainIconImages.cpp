/*
 * Gives the custom icons a loader that reads a domain's PNG from the program's resources and
 * decodes it; a name without a resource yields null.
 */
#include "App/Services/VLMDomainIconImages.h"

#include "Contacts/Avatars/Sources/VLMCustomIcons.h"
#include "Platform/UI/Resources.h"

#include <cstdint>
#include <span>

void vlm_install_domain_icon_images() {
  VLMCustomIcons::set_image_loader([](const std::string& name) -> std::shared_ptr<const VLMImage> {
    const auto data = nova::ui::resource_data("Images/Domains/" + name + ".png");
    if (!data) return nullptr;
    return VLMImage::decode(std::span<const std::uint8_t>(*data));
  });
}
