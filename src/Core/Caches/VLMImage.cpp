#include "Core/Caches/VLMImage.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

namespace {

struct PixbufUnref {
  void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, PixbufUnref>;

std::shared_ptr<const VLMImage> copy_out(GdkPixbuf* source) {
  Pixbuf with_alpha(gdk_pixbuf_add_alpha(source, FALSE, 0, 0, 0));  // a copy in RGBA layout
  if (!with_alpha) return nullptr;
  auto image = std::make_shared<VLMImage>();
  image->width = gdk_pixbuf_get_width(with_alpha.get());
  image->height = gdk_pixbuf_get_height(with_alpha.get());
  const int stride = gdk_pixbuf_get_rowstride(with_alpha.get());
  const size_t row = static_cast<size_t>(image->width) * 4;
  const guint8* pixels = gdk_pixbuf_read_pixels(with_alpha.get());
  image->pixels.resize(row * static_cast<size_t>(image->height));
  for (int y = 0; y < image->height; ++y) {
    std::memcpy(image->pixels.data() + row * static_cast<size_t>(y), pixels + static_cast<size_t>(stride) * y, row);
  }
  return image;
}

}  // namespace

std::shared_ptr<const VLMImage> VLMImage::decode(std::span<const uint8_t> data) {
  if (data.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool written = gdk_pixbuf_loader_write(loader, data.data(), data.size(), nullptr);
  bool closed = gdk_pixbuf_loader_close(loader, nullptr);  // always closed, as the loader requires
  std::shared_ptr<const VLMImage> image;
  if (written && closed) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) image = copy_out(pixbuf);
  }
  g_object_unref(loader);
  return image;
}

std::optional<std::vector<uint8_t>> VLMImage::png_data() const {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    return std::nullopt;
  }
  Pixbuf source(gdk_pixbuf_new_from_data(const_cast<guint8*>(pixels.data()), GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4,
                                         nullptr, nullptr));
  if (!source) return std::nullopt;
  gchar* buffer = nullptr;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(source.get(), &buffer, &size, "png", nullptr, nullptr)) return std::nullopt;
  std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(buffer), reinterpret_cast<const uint8_t*>(buffer) + size);
  g_free(buffer);
  return bytes;
}

std::shared_ptr<const VLMImage> VLMImage::stretched(int new_width, int new_height) const {
  if (width <= 0 || height <= 0 || new_width <= 0 || new_height <= 0) return nullptr;
  // The pixbuf only reads the pixels.
  Pixbuf source(gdk_pixbuf_new_from_data(const_cast<guint8*>(pixels.data()), GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4,
                                         nullptr, nullptr));
  if (!source) return nullptr;
  Pixbuf scaled(gdk_pixbuf_scale_simple(source.get(), new_width, new_height, GDK_INTERP_BILINEAR));
  if (!scaled) return nullptr;
  return copy_out(scaled.get());
}
