/*
 * Loads a named resource, decodes and tints it, and wraps the pixels in a GDK texture, giving null
 * when a step yields nothing usable.
 */
#include "Composer/Toolbar/VLMToolbarImages.h"

#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/UI/Resources.h"

#include <gdkmm/memorytexture.h>
#include <glibmm/bytes.h>

Glib::RefPtr<Gdk::Texture> vlm_toolbar_tinted_image(const std::string& name, const nova::Color& color) {
  const auto data = nova::ui::image_data_named(name);
  if (!data) return {};
  const auto image = VLMAttachmentUtility::tint_image(VLMImage::decode(*data), color);
  if (!image || image->width <= 0 || image->height <= 0) return {};
  // Copies the pixels, so the texture does not depend on the local image.
  auto bytes = Glib::Bytes::create(image->pixels.data(), image->pixels.size());
  // Rows are tightly packed at four bytes a pixel: a width of 18 gives a stride of 72.
  return Gdk::MemoryTexture::create(image->width, image->height, Gdk::MemoryTexture::Format::R8G8B8A8, bytes,
                                    static_cast<gsize>(image->width) * 4);
}
