/*
 * Checks the colour menu that VLMGmailPalette builds and the way back from a chosen item to its
 * palette entry. color_menu puts the context and the colour into each item's target value, and
 * menu_choice reads that value again. The helpers read the items' attributes and images through
 * the C interface of GIO and GDK, so the tests see what a menu widget would get. The palettes here
 * are local objects that load their colours when first needed.
 */
#include "Accounts/Palette/VLMGmailPalette.h"

#include <gdkmm/texture.h>
#include <giomm/menu.h>
#include <glibmm/variant.h>
#include <gtkmm/init.h>

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The C++ wrappers of GDK's objects (a Gtk::Application sets them up in the program).
class GmailPaletteMenu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Gtk::init_gtkmm_internals(); }
};

// The order counts: the tests compare these names with the menu items by position.
const std::vector<std::string> kNames = {"Black", "Gray",       "Red",  "Orange", "Yellow",
                                         "Green", "Lime Green", "Blue", "Purple", "Pink"};

std::string text_attribute(const Glib::RefPtr<Gio::Menu>& menu, int index, const char* name) {
  char* value = nullptr;
  // "(none)" stands for an attribute that is absent or no string, so a failed comparison shows it
  // in its message. On success the string belongs to the caller, hence the copy and g_free.
  if (!g_menu_model_get_item_attribute(G_MENU_MODEL(menu->gobj()), index, name, "s", &value)) return "(none)";
  std::string text = value;
  g_free(value);
  return text;
}

Glib::VariantBase target_of(const Glib::RefPtr<Gio::Menu>& menu, int index) {
  // The call returns a reference that the wrapper takes over, so there is nothing to release here.
  // A missing target gives null and thus an empty VariantBase.
  return Glib::VariantBase(
      g_menu_model_get_item_attribute_value(G_MENU_MODEL(menu->gobj()), index, G_MENU_ATTRIBUTE_TARGET, nullptr));
}

// The item's image as 32-bit premultiplied pixels (B, G, R, A in memory), or nothing.
std::optional<std::vector<guint8>> icon_pixels(const Glib::RefPtr<Gio::Menu>& menu, int index, int width, int height) {
  GVariant* serialized =
      g_menu_model_get_item_attribute_value(G_MENU_MODEL(menu->gobj()), index, G_MENU_ATTRIBUTE_ICON, nullptr);
  if (!serialized) return std::nullopt;
  GIcon* icon = g_icon_deserialize(serialized);
  g_variant_unref(serialized);
  EXPECT_TRUE(G_IS_BYTES_ICON(icon));
  // Returns null for bytes that are no readable image, which the check below turns into "nothing".
  GdkTexture* texture = gdk_texture_new_from_bytes(g_bytes_icon_get_bytes(G_BYTES_ICON(icon)), nullptr);
  g_object_unref(icon);
  if (!texture) return std::nullopt;
  EXPECT_EQ(gdk_texture_get_width(texture), width);
  EXPECT_EQ(gdk_texture_get_height(texture), height);
  // Four bytes for each pixel: a 2×1 image needs 8, in rows of width * 4 = 8 bytes.
  std::vector<guint8> pixels(static_cast<std::size_t>(width * height * 4));
  gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width * 4));
  g_object_unref(texture);
  return pixels;
}

// A 2×1 image: an opaque white pixel and a transparent one.
Glib::RefPtr<Gdk::Texture> two_pixel_image() {
  const guint8 pixels[8] = {255, 255, 255, 255, 0, 0, 0, 0};
  // g_bytes_new copies the array, so the texture does not depend on this function's local memory.
  // The texture holds its own reference, which is why `bytes` can be released right after it is
  // made.
  GBytes* bytes = g_bytes_new(pixels, sizeof pixels);
  GdkTexture* texture = gdk_memory_texture_new(2, 1, GDK_MEMORY_DEFAULT, bytes, 8);
  g_bytes_unref(bytes);
  return Glib::wrap(texture);
}

// Turns a component from 0 to 1 into a byte, rounded to the nearest: 0.5 gives 127.5 + 0.5 = 128.
// Values outside that range would not fit a byte.
guint8 channel(double component) { return static_cast<guint8>(component * 255.0 + 0.5); }

TEST_F(GmailPaletteMenu, ListsTheTenColoursInOrderEachWithItsContextAndEntry) {
  VLMGmailPalette palette;
  auto menu = palette.color_menu(std::string("folder-zguid"), "win.label-color");
  ASSERT_TRUE(palette.my_gmail_label_colors);  // loaded on demand
  ASSERT_EQ(menu->get_n_items(), 10);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(kNames[i]);
    EXPECT_EQ(text_attribute(menu, i, G_MENU_ATTRIBUTE_LABEL), kNames[i]);  // not translated
    EXPECT_EQ(text_attribute(menu, i, G_MENU_ATTRIBUTE_ACTION), "win.label-color");
    Glib::VariantBase target = target_of(menu, i);
    ASSERT_TRUE(target);
    EXPECT_EQ(target.get_type_string(), VLMGmailPalette::menu_parameter_type);
    // The round trip: the target written by color_menu must lead back to the same context and the
    // same entry of the list.
    auto choice = palette.menu_choice(target);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->context, "folder-zguid");
    EXPECT_EQ(choice->entry, (*palette.my_gmail_label_colors)[i]);
  }

  // Without a context the items carry none.
  auto plain = palette.color_menu(std::nullopt, "app.pick");
  // Item 2 is the third one, "Red". An absent context must come back as absent and not as an empty
  // text.
  auto choice = palette.menu_choice(target_of(plain, 2));
  ASSERT_TRUE(choice);
  EXPECT_FALSE(choice->context);
  EXPECT_EQ(choice->entry->name, "Red");
}

TEST_F(GmailPaletteMenu, WithoutTheFolderImageTheItemsHaveNoImage) {
  VLMGmailPalette palette;
  // The empty third argument stands for a missing image. The items are still made, just without an
  // icon attribute.
  auto menu = palette.color_menu(std::nullopt, "win.label-color", {});
  ASSERT_EQ(menu->get_n_items(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(icon_pixels(menu, i, 2, 1));
}

TEST_F(GmailPaletteMenu, TheImageIsPaintedInEachColourInItsOwnShape) {
  VLMGmailPalette palette;
  auto image = two_pixel_image();
  auto menu = palette.color_menu(std::nullopt, "win.label-color", image);
  ASSERT_EQ(menu->get_n_items(), 10);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(kNames[i]);
    auto pixels = icon_pixels(menu, i, 2, 1);
    ASSERT_TRUE(pixels);
    // The first pixel is opaque, so its premultiplied bytes equal the plain colour and can be
    // compared directly, in the order blue, green, red. Byte 7 is the alpha of the second pixel,
    // which covers bytes 4 to 7.
    const nova::Color& color = (*palette.my_gmail_label_colors)[i]->color();
    EXPECT_EQ((*pixels)[0], channel(color.blue));
    EXPECT_EQ((*pixels)[1], channel(color.green));
    EXPECT_EQ((*pixels)[2], channel(color.red));
    EXPECT_EQ((*pixels)[3], 255);
    EXPECT_EQ((*pixels)[7], 0);  // the transparent pixel stays transparent
  }
  // The given image itself is not changed.
  guint8 original[8];
  image->download(original, 8);
  EXPECT_EQ(original[0], 255);
  EXPECT_EQ(original[2], 255);
}

TEST_F(GmailPaletteMenu, AParameterThatIsNoPaletteChoiceGivesNothing) {
  VLMGmailPalette palette;
  // A bare string has the wrong type, the next value has the right shape but an upper-case colour
  // that the palette does not hold, and the last has no value at all.
  EXPECT_FALSE(palette.menu_choice(Glib::Variant<Glib::ustring>::create("#fb4c2f")));
  EXPECT_FALSE(palette.menu_choice(Glib::VariantBase(g_variant_new("(mss)", "ctx", "#FB4C2F"))));
  EXPECT_FALSE(palette.menu_choice(Glib::VariantBase()));
  // No menu was built from this palette before, so menu_choice has to load the colours on its own
  // to find "Red".
  auto red = palette.menu_choice(Glib::VariantBase(g_variant_new("(mss)", "ctx", "#fb4c2f")));
  ASSERT_TRUE(red);
  EXPECT_EQ(red->entry->name, "Red");
}

}  // namespace
