#include "App/Services/VLMDomainIconImages.h"

#include "Contacts/Avatars/Sources/VLMCustomIcons.h"
#include "Platform/UI/Resources.h"

#include <gio/gio.h>

#include <cstdint>
#include <span>

void vlm_install_domain_icon_images() {
  VLMCustomIcons::set_image_loader([](const std::string& name) -> std::shared_ptr<const VLMImage> {
    nova::ui::register_resources();
    const std::string path = nova::ui::resource_path("Images/Domains/" + name + ".png");
    GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) return nullptr;
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
    std::shared_ptr<const VLMImage> image = VLMImage::decode(std::span<const std::uint8_t>(data, size));
    g_bytes_unref(bytes);
    return image;
  });
}
