// The drawing of an initials avatar: cairo for the square, PangoCairo for the letter, in the
// desktop's default sans face.
#include "Contacts/Avatars/VLMAvatarText.h"
#include "Contacts/Avatars/VLMPersonModuleIcon.h"
#include "Core/Caches/VLMFontManager.h"
#include "Core/Caches/VLMImageSurface.h"

#include <cairo.h>
#include <pango/pangocairo.h>

std::shared_ptr<const VLMImage> VLMPersonModuleIcon::draw_icon(const std::string& key) const {
  const nova::Color color = color_for_key(key).value_or(fallback_color);
  VLMSurface surface = vlm_blank_surface(icon_edge, icon_edge);
  if (!surface) return std::make_shared<VLMImage>();
  cairo_t* cr = cairo_create(surface.get());

  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_rectangle(cr, 0, 0, icon_edge, icon_edge);
  cairo_fill(cr);

  // The letter is centred across the square; its line box starts letter_top_offset below the top.
  const std::string letter = vlm_upper_case(vlm_first_character(key));
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string(VLMFontManager::system_family);
  pango_font_description_set_absolute_size(font, letter_size * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_width(layout, icon_edge * PANGO_SCALE);
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  pango_layout_set_text(layout, letter.c_str(), static_cast<int>(letter.size()));
  cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 1.0);
  cairo_move_to(cr, 0, letter_top_offset);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_destroy(cr);

  return vlm_image_from_surface(surface.get());
}
