/*
 * Turns a picture's pixels into a texture once and stores it with the picture, whose backing then
 * owns the reference.
 */
#include "Platform/Layer/Gtk/ImageTexture.h"

#include "Platform/Layer/Image.h"

#include <gdk/gdk.h>

#include <memory>

namespace nova::layer {

namespace {

class TextureBacking final : public Image::Backing {
 public:
  explicit TextureBacking(GdkTexture* texture) : texture(texture) {}
  ~TextureBacking() override {
    if (texture) g_object_unref(texture);
  }
  TextureBacking(const TextureBacking&) = delete;
  TextureBacking& operator=(const TextureBacking&) = delete;

  GdkTexture* texture;
};

GdkTexture* make_texture(const Image& image) {
  const auto& pixels = image.pixels();
  // g_bytes_new copies the pixels, so the texture does not depend on the picture's buffer.
  GBytes* bytes = g_bytes_new(pixels.data(), pixels.size());
  GdkTexture* texture = gdk_memory_texture_new(image.pixel_width(), image.pixel_height(), GDK_MEMORY_R8G8B8A8, bytes,
                                               static_cast<gsize>(image.pixel_width()) * 4);
  // The texture holds its own reference to the bytes.
  g_bytes_unref(bytes);
  return texture;
}

}  // namespace

GdkTexture* texture_for(const Image& image) {
  // A missing backing, or one of another type, gives null here and leads to a new texture.
  if (auto* backing = dynamic_cast<TextureBacking*>(image.backing())) return backing->texture;
  GdkTexture* texture = make_texture(image);
  // A failure is not stored, so the next call tries again.
  if (!texture) return nullptr;
  image.set_backing(std::make_unique<TextureBacking>(texture));
  return texture;
}

}  // namespace nova::layer
