// VLMImage to and from cairo image surfaces, for the code that draws into images: cairo's
// ARGB32 holds premultiplied pixels in native-endian 32-bit words, VLMImage straight RGBA bytes.
#pragma once

#include "Core/Caches/VLMImage.h"

#include <memory>

typedef struct _cairo_surface cairo_surface_t;

struct VLMSurfaceDestroy {
  void operator()(cairo_surface_t* surface) const;
};
using VLMSurface = std::unique_ptr<cairo_surface_t, VLMSurfaceDestroy>;

// A new ARGB32 surface of the image's size holding its pixels; null for an image without
// pixels or when cairo cannot make the surface.
VLMSurface vlm_surface_from_image(const VLMImage& image);
// A new transparent ARGB32 surface of that size; null when cairo cannot make it.
VLMSurface vlm_blank_surface(int width, int height);
// The pixels of an ARGB32 image surface as an image (the surface is flushed first).
std::shared_ptr<const VLMImage> vlm_image_from_surface(cairo_surface_t* surface);
