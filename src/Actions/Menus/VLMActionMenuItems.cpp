/*
 * Converts action looks into a Gio menu and reads the chosen item back. The caller takes the ids
 * with menu_payload and passes them to menu_model, which builds each entry through menu_items and
 * gives every item the same ids beside its own action type. On activation menu_target unpacks that
 * pair, so target_of and menu_target must agree on the variant's layout.
 */
#include "Actions/Menus/VLMActionMenuItems.h"

#include <gio/gio.h>

#include <utility>

namespace {

// The image as a PNG icon, which a menu model can carry; null without an image.
GIcon* icon_of(const VLMActionUIInfo& info) {
  if (!info.image) return nullptr;
  const std::optional<std::vector<std::uint8_t>> png = info.image->png_data();
  if (!png) return nullptr;
  // g_bytes_new copies the data, so the PNG vector may go out of scope. The icon keeps its own
  // reference to the bytes, and the caller owns the returned icon.
  GBytes* bytes = g_bytes_new(png->data(), png->size());
  GIcon* icon = g_bytes_icon_new(bytes);
  g_bytes_unref(bytes);
  return icon;
}

Glib::VariantBase target_of(vlm_action_type type, const std::vector<std::string>& ids) {
  GVariantBuilder builder;
  // Giving the array type up front lets an empty id list still form a valid empty array.
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  for (const std::string& id : ids) g_variant_builder_add(&builder, "s", id.c_str());
  const std::string text(vlm_action_type_text(type));
  return Glib::VariantBase(g_variant_new("(sas)", text.c_str(), &builder));
}

}  // namespace

std::vector<std::string> VLMActionUtility::menu_payload(const std::vector<VLMThread>& threads) {
  std::vector<std::string> ids;
  for (const VLMThread& thread : threads) ids.push_back(thread.zguid());
  return ids;
}

std::vector<std::string> VLMActionUtility::menu_payload(const VLMMessage& message) {
  // A null entity gives no ids; an item built from that payload still carries its action type.
  if (!message) return {};
  return {message.zguid()};
}

std::vector<std::string> VLMActionUtility::menu_payload(const VLMAddress& address) {
  if (!address) return {};
  return {address.zguid()};
}

Glib::RefPtr<Gio::MenuItem> VLMActionUtility::menu_items(const VLMActionUIInfo& info,
                                                         const std::vector<std::string>& payload,
                                                         const std::string& action) {
  if (info.action_type == vlm_action_type::separator) {
    auto section = Gio::MenuItem::create("", "");
    section->set_section(Gio::Menu::create());
    return section;
  }
  auto item = Gio::MenuItem::create(info.name, "");
  item->set_action_and_target(action, target_of(info.action_type, payload));
  if (!info.accelerator.empty()) item->set_attribute_value("accel", Glib::Variant<Glib::ustring>::create(info.accelerator));
  if (GIcon* icon = icon_of(info)) {
    // The item stores the icon in serialised form, so the reference from icon_of is released right
    // after.
    g_menu_item_set_icon(item->gobj(), icon);
    g_object_unref(icon);
  }
  return item;
}

Glib::RefPtr<Gio::Menu> VLMActionUtility::menu_model(const VLMActionMenuList& entries,
                                                     const std::vector<std::string>& payload,
                                                     const std::string& action) {
  auto menu = Gio::Menu::create();
  // A section is opened only when an entry needs it. The list A, separator, separator, B gives two
  // sections, and separators at the start or end leave no empty one. Null looks are skipped
  // without ending the section.
  Glib::RefPtr<Gio::Menu> section;
  for (const VLMActionLook& entry : entries) {
    if (!entry) continue;
    if (entry->action_type == vlm_action_type::separator) {
      section.reset();
      continue;
    }
    if (!section) {
      section = Gio::Menu::create();
      menu->append_section(section);
    }
    section->append_item(menu_items(*entry, payload, action));
  }
  return menu;
}

std::optional<VLMActionMenuTarget> VLMActionUtility::menu_target(const Glib::VariantBase& target) {
  GVariant* value = const_cast<GVariant*>(target.gobj());
  // The type is checked first because g_variant_get requires a value that matches its format
  // string.
  if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE(menu_target_type))) return std::nullopt;
  const char* text = nullptr;
  GVariantIter* ids = nullptr;
  // The text is borrowed from the variant, but the iterator is allocated here and must be freed.
  g_variant_get(value, "(&sas)", &text, &ids);
  const std::optional<vlm_action_type> type = vlm_action_type_from_text(text);
  VLMActionMenuTarget result;
  const char* id = nullptr;
  while (g_variant_iter_next(ids, "&s", &id)) result.ids.emplace_back(id);
  // Freed before the type is judged, so the early return for an unknown type does not leak it.
  g_variant_iter_free(ids);
  if (!type) return std::nullopt;
  result.action_type = *type;
  return result;
}
