/*
 * Checks how action looks become Gio menu items and menu models, and how an item's target turns
 * back into an action type and ids. A test builds an item or menu through VLMActionUtility, then
 * reads the raw attributes and links through the GMenu C API. The fixture supplies those readers
 * and initialises Gio once, before the first item is made.
 */
#include "Actions/Menus/VLMActionMenuItems.h"
#include "Actions/Presentation/VLMActionLooks.h"

#include <gio/gio.h>
#include <giomm/init.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using T = vlm_action_type;
using Ids = std::vector<std::string>;

class ActionMenuItemsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Gio::init(); }

  // Gives nullopt when the attribute is absent or not a string. The getter hands over a reference,
  // so the text is copied out before the unref.
  static std::optional<std::string> text(const Glib::RefPtr<Gio::MenuItem>& item, const char* name) {
    GVariant* value = g_menu_item_get_attribute_value(item->gobj(), name, G_VARIANT_TYPE_STRING);
    if (!value) return std::nullopt;
    std::string result = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    return result;
  }
  // The wrapper takes over the returned reference. A missing target becomes an empty VariantBase,
  // which tests as false.
  static Glib::VariantBase target(const Glib::RefPtr<Gio::MenuItem>& item) {
    return Glib::VariantBase(g_menu_item_get_attribute_value(item->gobj(), G_MENU_ATTRIBUTE_TARGET, nullptr));
  }
  static bool has_section(const Glib::RefPtr<Gio::MenuItem>& item) {
    GMenuModel* section = g_menu_item_get_link(item->gobj(), G_MENU_LINK_SECTION);
    if (!section) return false;
    g_object_unref(section);
    return true;
  }
};

TEST_F(ActionMenuItemsTest, AnItemCarriesTheTitleActionKeyIconAndATargetThatDecodesBack) {
  const auto look = VLMActionUtility::ui_info(T::forward);
  const auto item = VLMActionUtility::menu_items(*look, {"thread-1", "thread-2"}, "win.thread-menu");
  EXPECT_EQ(text(item, G_MENU_ATTRIBUTE_LABEL), "Forward");
  EXPECT_EQ(text(item, G_MENU_ATTRIBUTE_ACTION), "win.thread-menu");
  EXPECT_EQ(text(item, "accel"), "<Control><Shift>f");
  const Glib::VariantBase value = target(item);
  ASSERT_TRUE(value);
  EXPECT_EQ(value.get_type_string(), VLMActionUtility::menu_target_type);
  const auto decoded = VLMActionUtility::menu_target(value);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->action_type, T::forward);
  EXPECT_EQ(decoded->ids, (Ids{"thread-1", "thread-2"}));

  // The icon is the look's image, pixel for pixel.
  GVariant* serialized = g_menu_item_get_attribute_value(item->gobj(), G_MENU_ATTRIBUTE_ICON, nullptr);
  ASSERT_TRUE(serialized);
  GIcon* icon = g_icon_deserialize(serialized);
  // The icon stands on its own once deserialized, so the variant can go first.
  g_variant_unref(serialized);
  ASSERT_TRUE(G_IS_BYTES_ICON(icon));
  // These bytes belong to the icon, which is therefore released after the image has been decoded
  // from them.
  GBytes* bytes = g_bytes_icon_get_bytes(G_BYTES_ICON(icon));
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
  const auto shown = VLMImage::decode(std::span<const std::uint8_t>(data, size));
  g_object_unref(icon);
  ASSERT_TRUE(shown && look->image);
  EXPECT_EQ(shown->width, look->image->width);
  EXPECT_TRUE(shown->pixels == look->image->pixels);

  // A look without a key gets no accelerator, one without an image no icon.
  const auto print = VLMActionUtility::menu_items(*VLMActionUtility::ui_info(T::print), {}, "win.message-menu");
  EXPECT_FALSE(text(print, "accel"));
  // Built by hand so that it has no image, to reach the path that leaves the icon out.
  VLMActionUIInfo bare(nullptr);
  bare.action_type = T::copy_address;
  bare.name = "Copy";
  const auto copy = VLMActionUtility::menu_items(bare, {"address-1"}, "win.address-menu");
  EXPECT_FALSE(g_menu_item_get_attribute_value(copy->gobj(), G_MENU_ATTRIBUTE_ICON, nullptr));
  EXPECT_EQ(VLMActionUtility::menu_target(target(copy))->ids, Ids{"address-1"});
}

TEST_F(ActionMenuItemsTest, ASeparatorIsASectionBreakWithoutActionOrTarget) {
  // The id and the action name are passed in on purpose: a separator must drop both.
  const auto separator = VLMActionUtility::menu_items(*VLMActionUtility::separator_entry(), {"thread-1"}, "win.x");
  EXPECT_TRUE(has_section(separator));
  EXPECT_FALSE(text(separator, G_MENU_ATTRIBUTE_ACTION));
  EXPECT_FALSE(text(separator, G_MENU_ATTRIBUTE_LABEL));
  EXPECT_FALSE(target(separator));
}

TEST_F(ActionMenuItemsTest, AListBecomesAMenuWhoseSectionsAreTheRunsBetweenSeparators) {
  // The six entries give two sections: reply and forward, then archive. The doubled separator and
  // the trailing one must not add empty sections.
  const VLMActionMenuList entries = {VLMActionUtility::ui_info(T::reply),    VLMActionUtility::ui_info(T::forward),
                                     VLMActionUtility::separator_entry(),    VLMActionUtility::separator_entry(),
                                     VLMActionUtility::ui_info(T::archive),  VLMActionUtility::separator_entry()};
  const auto menu = VLMActionUtility::menu_model(entries, {"t"}, "win.thread-menu");
  ASSERT_EQ(menu->get_n_items(), 2);
  const std::vector<int> sizes = {2, 1};
  for (int i = 0; i < 2; ++i) {
    // The link comes back as a new reference, hence the unref at the end of the pass.
    GMenuModel* section = g_menu_model_get_item_link(G_MENU_MODEL(menu->gobj()), i, G_MENU_LINK_SECTION);
    ASSERT_TRUE(section);
    EXPECT_EQ(g_menu_model_get_n_items(section), sizes[i]);
    g_object_unref(section);
  }
  EXPECT_EQ(VLMActionUtility::menu_model({}, {}, "win.x")->get_n_items(), 0);
}

TEST_F(ActionMenuItemsTest, TargetsOfAnotherShapeOrTypeDecodeToNothing) {
  EXPECT_FALSE(VLMActionUtility::menu_target(Glib::VariantBase()));
  EXPECT_FALSE(VLMActionUtility::menu_target(Glib::Variant<Glib::ustring>::create("action_archive")));
  // The string and string array have the right shape here, so it is the unknown action name that
  // must be refused. g_variant_new consumes the builder's contents, which leaves nothing to clear.
  GVariantBuilder ids;
  g_variant_builder_init(&ids, G_VARIANT_TYPE("as"));
  EXPECT_FALSE(VLMActionUtility::menu_target(Glib::VariantBase(g_variant_new("(sas)", "action_unknown", &ids))));
}

}  // namespace
