// A decoded picture as the texture a Gtk::Picture or Gtk::Image shows; null for none.
#pragma once

#include "Core/Caches/VLMImage.h"

#include <gdkmm/texture.h>

#include <memory>

Glib::RefPtr<Gdk::Texture> vlm_pref_texture(const std::shared_ptr<const VLMImage>& image);
