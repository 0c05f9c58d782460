// The toolbar's pictures: an image of the application's resources filled with one colour over
// its opaque pixels, as a texture. Main thread only.
#pragma once

#include "Core/Utilities/Color.h"

#include <gdkmm/texture.h>

#include <string>

// Null when the resource is missing or does not decode; an empty image is returned untinted.
Glib::RefPtr<Gdk::Texture> vlm_toolbar_tinted_image(const std::string& name, const nova::Color& color);
