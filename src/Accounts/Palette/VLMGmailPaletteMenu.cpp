// VLMGmailPalette's colour menu as a menu model for the interface's pop-up menus.
#include "Accounts/Palette/VLMGmailPalette.h"
#include "Platform/UI/Resources.h"

#include <gdkmm/texture.h>
#include <giomm/menu.h>
#include <giomm/menuitem.h>
#include <glibmm/variant.h>

#include <cairo.h>
#include <gdk/gdk.h>

#include <vector>

namespace {

// A copy of the image with the colour painted over its opaque parts (source-atop), so that the
// colour takes the image's shape.
Glib::RefPtr<Gdk::Texture> painted(const Glib::RefPtr<Gdk::Texture>& image, const nova::Color& color) {
  const int width = image->get_width();
  const int height = image->get_height();
  // Cairo decides the row length, and the buffer, the download, the surface and the new texture
  // must all use the same one. A width of 16 gives 64 bytes.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  std::vector<guint8> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  image->download(pixels.data(), static_cast<gsize>(stride));  // cairo's premultiplied ARGB32

  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, width, height, stride);
  cairo_t* cr = cairo_create(surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  cairo_destroy(cr);
  // Pending drawing has to reach `pixels` before they are copied below. The surface only borrows
  // the vector, so it must be gone before the vector is.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);

  // g_bytes_new copies the pixels, so the texture does not depend on the local vector; the texture
  // holds its own reference to the bytes, and ours can be dropped.
  GBytes* bytes = g_bytes_new(pixels.data(), pixels.size());
  GdkTexture* texture = gdk_memory_texture_new(width, height, GDK_MEMORY_DEFAULT, bytes, static_cast<gsize>(stride));
  g_bytes_unref(bytes);
  return Glib::wrap(texture);
}

// A null pointer becomes the "nothing" of the maybe string, which keeps an absent context distinct
// from an empty one.
Glib::VariantBase menu_parameter(const std::optional<std::string>& context, const std::string& hex) {
  return Glib::VariantBase(g_variant_new(VLMGmailPalette::menu_parameter_type, context ? context->c_str() : nullptr,
                                         hex.c_str()));
}

}  // namespace

Glib::RefPtr<Gio::Menu> VLMGmailPalette::color_menu(const std::optional<std::string>& context,
                                                    const std::string& action) {
  return color_menu(context, action, nova::ui::image_named("folder_full"));
}

Glib::RefPtr<Gio::Menu> VLMGmailPalette::color_menu(const std::optional<std::string>& context,
                                                    const std::string& action,
                                                    const Glib::RefPtr<Gdk::Texture>& image) {
  auto menu = Gio::Menu::create();
  if (!my_gmail_label_colors) load_colors();
  if (!my_gmail_label_colors) return menu;
  for (const Entry& entry : *my_gmail_label_colors) {
    auto item = Gio::MenuItem::create(entry->name, "");
    item->set_action_and_target(action, menu_parameter(context, entry->hex));
    if (image) {
      // An image without area has no pixels to paint and is used as it is.
      const bool drawable = image->get_width() > 0 && image->get_height() > 0;
      const Glib::RefPtr<Gdk::Texture> icon = drawable ? painted(image, entry->color()) : image;
      g_menu_item_set_icon(item->gobj(), G_ICON(icon->gobj()));
    }
    // Appending copies the item's attributes, so the action, target and icon must be set before
    // this.
    menu->append_item(item);
  }
  return menu;
}

std::optional<VLMGmailPalette::MenuChoice> VLMGmailPalette::menu_choice(const Glib::VariantBase& parameter) {
  GVariant* value = const_cast<GVariant*>(parameter.gobj());
  // The type is checked first because g_variant_get requires a value that matches its format
  // string.
  if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE(menu_parameter_type))) return std::nullopt;
  const char* context = nullptr;
  const char* hex = nullptr;
  // The "&s" forms lend pointers into the variant instead of copying, so the context is copied
  // into a string below. A "nothing" context leaves the pointer null. For example, (nothing,
  // "#fb4c2f") gives no context and the Red entry.
  g_variant_get(value, "(m&s&s)", &context, &hex);
  if (!my_gmail_label_colors_map) load_colors();
  const auto found = my_gmail_label_colors_map->find(hex);
  if (found == my_gmail_label_colors_map->end()) return std::nullopt;
  MenuChoice choice;
  if (context) choice.context = std::string(context);
  choice.entry = found->second;
  return choice;
}
