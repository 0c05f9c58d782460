/*
 * Looks up files compiled into the executable as GIO resources. Each lookup registers the bundle
 * first, so callers need no set-up, and builds its path with resource_path. Bytes come back as a
 * copy, images as a texture; a missing file gives an empty result rather than an error.
 */
#include "Platform/UI/Resources.h"

#include "Platform/System/StaticResource.h"

#include <gdkmm/texture.h>
#include <gdk/gdk.h>
#include <gio/gio.h>

#include <mutex>

extern "C" void nova_resources_register_resource(void);
extern "C" GResource* nova_resources_get_resource(void);

namespace nova::ui {

namespace {
constexpr std::string_view kPrefix = "/org/novamail/Nova/";
}

void register_resources() {
  static std::once_flag once;
  // Loaded here, not lazily at the first lookup, which another thread's loading could make miss.
  std::call_once(once, [] { nova::load_static_resource(nova_resources_register_resource, nova_resources_get_resource); });
}

// Leading slashes are dropped because the prefix ends in one: "/Images/x.svg" and "Images/x.svg"
// give the same path.
std::string resource_path(std::string_view relative) {
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  return std::string(kPrefix) + std::string(relative);
}

std::optional<std::vector<std::uint8_t>> resource_data(std::string_view relative) {
  register_resources();
  GBytes* bytes = g_resources_lookup_data(resource_path(relative).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
  std::vector<std::uint8_t> copy(data, data + size);
  g_bytes_unref(bytes);
  return copy;
}

std::optional<std::vector<std::uint8_t>> image_data_named(std::string_view name) {
  // PNG is tried before SVG, the order image_named uses too.
  for (const char* extension : {".png", ".svg"}) {
    if (auto data = resource_data("Images/" + std::string(name) + extension)) return data;
  }
  return std::nullopt;
}

Glib::RefPtr<Gdk::Texture> image_named(std::string_view name) {
  register_resources();
  for (const char* extension : {".png", ".svg"}) {
    const std::string path = resource_path("Images/" + std::string(name) + extension);
    // Checked first because gdk_texture_new_from_resource aborts the program on a missing resource
    // instead of returning null.
    if (!g_resources_get_info(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, nullptr)) continue;
    // The wrapper takes over the new texture's reference, so nothing is released here.
    if (GdkTexture* texture = gdk_texture_new_from_resource(path.c_str())) return Glib::wrap(texture);
  }
  return {};
}

}  // namespace nova::ui
