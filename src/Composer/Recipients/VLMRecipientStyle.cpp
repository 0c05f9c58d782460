/*
 * Puts one style sheet for the header rows on the default display and picks the subject's font
 * family for it. Each row widget calls the installer in its constructor, so the first one built
 * with a display present does the work and later calls return at once. The family is looked up
 * once and kept for the life of the process.
 */
#include "Composer/Recipients/VLMRecipientStyle.h"

#include "Platform/UI/DisplayCss.h"

#include <gdkmm/display.h>
#include <pango/pangocairo.h>

#include <cstring>

namespace {

// Whether the font map has a family of that name or a face of that PostScript-like name.
bool font_installed(const char* family_name, const char* face_name) {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(map, &families, &count);
  bool found = false;
  for (int i = 0; i < count && !found; ++i) {
    const char* name = pango_font_family_get_name(families[i]);
    if (g_ascii_strcasecmp(name, family_name) == 0 || g_ascii_strcasecmp(name, face_name) == 0) found = true;
  }
  // Only the array is the caller's to free; the families in it belong to the font map.
  g_free(families);
  return found;
}

}  // namespace

const std::string& vlm_subject_font_family() {
  static const std::string family =
      font_installed("SF Pro Display", "SFProDisplay-Regular") ? std::string("SF Pro Display") : std::string("Sans");
  return family;
}

void vlm_install_recipient_style() {
  // The text is made once: finding the subject's font walks the font map.
  static bool installed = false;
  // Without a display the flag stays false, so a later call can still install the sheet.
  if (installed || !Gdk::Display::get_default()) return;
  installed = true;
  // The sizes 13pt and 17pt repeat the point constants of the header as plain text, so a change
  // there has to be made here too.
  const std::string css =
      ".recipient-desc { font-size: 13pt; color: gray; background: none; }\n"
      ".recipient-field, .recipient-field text { font-size: 13pt; background: none; }\n"
      ".recipient-token { font-size: 13pt; padding: 0 4px; border-radius: 4px;"
      " background-color: alpha(@theme_selected_bg_color, 0.18); }\n"
      ".recipient-scroll { background: none; border: none; }\n"
      ".recipient-scroll viewport { background: none; }\n"
      ".recipient-subject, .recipient-subject text { font-family: \"" + vlm_subject_font_family() +
      "\"; font-size: 17pt; background: none; }\n"
      ".recipient-expand { color: gray; padding: 0; min-height: 0; min-width: 0; }\n"
      ".composer-suggestions-light { background-color: white; }\n";
  nova::ui::install_display_css(css);
}
