// A layer picture as a GdkTexture: made from the picture's pixels on first use and kept with the
// picture (its backing) for every later frame. Main thread only.
#pragma once

typedef struct _GdkTexture GdkTexture;

namespace nova::layer {

class Image;

// The picture's texture (owned by the picture), or null when it cannot be made.
GdkTexture* texture_for(const Image& image);

}  // namespace nova::layer
