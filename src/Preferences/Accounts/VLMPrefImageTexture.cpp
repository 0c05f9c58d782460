/*
 * Copies a decoded picture into a texture, four bytes a pixel without row padding; a missing
 * image, an empty size or a pixel buffer of another length gives null.
 */
#include "Preferences/Accounts/VLMPrefImageTexture.h"

#include <gdkmm/memorytexture.h>

Glib::RefPtr<Gdk::Texture> vlm_pref_texture(const std::shared_ptr<const VLMImage>& image) {
  if (!image || image->width <= 0 || image->height <= 0 ||
      image->pixels.size() != static_cast<std::size_t>(image->width) * image->height * 4) {
    return {};
  }
  auto bytes = Glib::Bytes::create(image->pixels.data(), image->pixels.size());
  return Gdk::MemoryTexture::create(image->width, image->height, Gdk::MemoryTexture::Format::R8G8B8A8, bytes,
                                    static_cast<gsize>(image->width) * 4);
}
