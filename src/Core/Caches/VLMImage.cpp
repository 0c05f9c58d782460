/*
 * Decodes, measures, stretches and encodes images through GdkPixbuf, with tightly packed RGBA
 * bytes on this side. decode() lets GdkPixbuf recognise the format, and both it and stretched()
 * finish in copy_out(), which makes the result independent of the library's memory.
 * mail_image_size() takes a narrower path: the signature table names one loader, which is fed only
 * until it reports a size. Failures come back as null or an empty optional.
 */
#include "Core/Caches/VLMImage.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

struct PixbufUnref {
  void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, PixbufUnref>;

std::shared_ptr<const VLMImage> copy_out(GdkPixbuf* source) {
  // FALSE means that no colour is turned transparent; a source without alpha comes out fully
  // opaque.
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
    // GdkPixbuf may pad its rows, so they are copied one at a time. At width 5 a row is 20 bytes,
    // and row 2 lands at byte 40 whatever the stride is.
    std::memcpy(image->pixels.data() + row * static_cast<size_t>(y), pixels + static_cast<size_t>(stride) * y, row);
  }
  return image;
}

struct MailFormatSignature {
  VLMImage::MailFormat format;
  const char* loader;  // the GdkPixbuf loader's name
  std::string_view magic;
};

using namespace std::string_view_literals;
// The sv suffix keeps the full length of each literal. Without it the icon signatures, which begin
// with a zero byte, would be empty and match everything.
constexpr MailFormatSignature mail_signatures[] = {
    {VLMImage::MailFormat::png, "png", "\x89PNG\r\n\x1a\n"sv},
    {VLMImage::MailFormat::jpeg, "jpeg", "\xff\xd8\xff"sv},
    {VLMImage::MailFormat::gif, "gif", "GIF87a"sv},
    {VLMImage::MailFormat::gif, "gif", "GIF89a"sv},
    {VLMImage::MailFormat::bmp, "bmp", "BM"sv},
    {VLMImage::MailFormat::ico, "ico", "\0\0\1\0"sv},
    {VLMImage::MailFormat::ico, "ico", "\0\0\2\0"sv},
    {VLMImage::MailFormat::tiff, "tiff", "II*\0"sv},
    {VLMImage::MailFormat::tiff, "tiff", "MM\0*"sv},
};

const MailFormatSignature* mail_signature(std::span<const uint8_t> data) {
  for (const MailFormatSignature& signature : mail_signatures) {
    // The length is checked first, so data shorter than a signature is never read past its end and
    // empty data matches nothing. The cast in the comparison is needed where char is signed: 0x89
    // would otherwise compare as a negative number.
    if (data.size() >= signature.magic.size() &&
        std::equal(signature.magic.begin(), signature.magic.end(), data.begin(),
                   [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; })) {
      return &signature;
    }
  }
  return nullptr;
}

// Called once the loader has read the header: keeps the size and asks for no pixels (a zero
// size tells GdkPixbuf's loaders to stop there, as gdk_pixbuf_get_file_info does).
void keep_size(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* size = static_cast<std::optional<VLMImage::Size>*>(data);
  // A header with a zero or negative side leaves the optional empty, which the caller reports as
  // no size.
  if (width > 0 && height > 0) *size = VLMImage::Size{width, height};
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

}  // namespace

std::optional<VLMImage::MailFormat> VLMImage::mail_format(std::span<const uint8_t> data) {
  const MailFormatSignature* signature = mail_signature(data);
  if (!signature) return std::nullopt;
  return signature->format;
}

std::optional<VLMImage::Size> VLMImage::mail_image_size(std::span<const uint8_t> data) {
  const MailFormatSignature* signature = mail_signature(data);
  if (!signature) return std::nullopt;
  // Null when GdkPixbuf has no loader of that name; the size is then simply unknown.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(signature->loader, nullptr);
  if (!loader) return std::nullopt;
  std::optional<Size> size;
  // The handler writes into the local variable through this pointer, so the loader has to be
  // released before the function returns.
  g_signal_connect(loader, "size-prepared", G_CALLBACK(keep_size), &size);
  constexpr size_t chunk = 64 * 1024;
  // Stops after the chunk that yields the size. If no size turns up, 150000 bytes go in as 65536,
  // 65536 and 18928.
  for (size_t offset = 0; offset < data.size() && !size; offset += chunk) {
    if (!gdk_pixbuf_loader_write(loader, data.data() + offset, std::min(chunk, data.size() - offset), nullptr)) break;
  }
  gdk_pixbuf_loader_close(loader, nullptr);  // always closed; its error only says the pixels were skipped
  g_object_unref(loader);
  return size;
}

std::shared_ptr<const VLMImage> VLMImage::decode(std::span<const uint8_t> data) {
  if (data.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool written = gdk_pixbuf_loader_write(loader, data.data(), data.size(), nullptr);
  bool closed = gdk_pixbuf_loader_close(loader, nullptr);  // always closed, as the loader requires
  std::shared_ptr<const VLMImage> image;
  // Both results count: truncated data can be accepted by the write and be rejected only on
  // closing.
  if (written && closed) {
    // The pixbuf belongs to the loader, so its pixels are copied before the loader is released.
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) image = copy_out(pixbuf);
  }
  g_object_unref(loader);
  return image;
}

std::optional<std::vector<uint8_t>> VLMImage::png_data() const {
  // The pixbuf made below cannot know the vector's length, so a mismatch would make it read past
  // the end. A 2 by 2 image must hold exactly 16 bytes.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    return std::nullopt;
  }
  // No destroy function is passed: the vector keeps ownership, and the pixbuf must not outlive it.
  Pixbuf source(gdk_pixbuf_new_from_data(const_cast<guint8*>(pixels.data()), GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4,
                                         nullptr, nullptr));
  if (!source) return std::nullopt;
  gchar* buffer = nullptr;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(source.get(), &buffer, &size, "png", nullptr, nullptr)) return std::nullopt;
  // The buffer was allocated by GLib, so it is copied into a vector and then released with g_free.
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
