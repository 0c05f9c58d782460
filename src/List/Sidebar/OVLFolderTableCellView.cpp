/*
 * Lays out a sidebar folder row once in setup_row and repaints it from the VLMFolderLook held in
 * the row's object. reload_content writes the texts and ends in update_look, which applies the
 * fonts, colours and icon that depend on the selection. set_selected goes straight to update_look
 * because the texts stay the same, while a dark mode change runs the whole reload.
 */
#include "List/Sidebar/OVLFolderTableCellView.h"

#include "Core/Caches/VLMFontManager.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "List/Sidebar/VLMFolderLook.h"
#include "Platform/Layer/Image.h"
#include "Toolkit/Appearance/VLMColorManager.h"
#include "Toolkit/Helpers/VLMApplicationImages.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"

#include <string>

namespace {

constexpr double icon_size = 20;
constexpr double icon_inset = 18;
constexpr double text_row_height = 24;
constexpr double counter_width = 50;
constexpr double counter_inset = 10;
constexpr double label_inset = 50;
constexpr double label_spacing = 5;
// The icons are drawn at double density.
constexpr double icon_scale = 2.0;

nova::layer::Rgba rgba(const nova::Color& color) { return {color.red, color.green, color.blue, color.alpha}; }

void set_text_color(OVLLabelView& label, const nova::Color& color) {
  label.custom_color = true;
  label.text_layer->set_foreground_color(rgba(color));
}

void set_font(OVLLabelView& label, const VLMFont& font) { label.text_layer->set_font(font.description()); }

// The pointer form of any_cast gives null for an empty object or another type instead of throwing,
// and callers return on null. The pointer reaches into the object, so it must not be kept past a
// change of it.
const VLMFolderLook* look_of(const std::any& object) { return std::any_cast<VLMFolderLook>(&object); }

}  // namespace

void OVLFolderTableCellView::setup_row() {
  img_view->set_name("folder_img_view");
  add_sub_view(img_view);
  center_y_in_superlayer(*img_view, 0);
  pin_min_x_to_superlayer(*img_view, icon_inset);
  match_superlayer_width_scaled(*img_view, icon_size, 0);
  match_superlayer_height_scaled(*img_view, icon_size, 0);

  const auto& colors = VLMColorManager::shared();
  folder_counter->set_name("folder_counter");
  set_font(*folder_counter, VLMFont{VLMFontManager::system_family, counter_font_size, true});
  set_text_color(*folder_counter, colors.subjectUnselected);
  folder_counter->text_layer->set_alignment(nova::layer::TextAlignment::right);
  attach_text_row(folder_counter, 5);
  // The counter is attached before the label because the label's right edge is tied to it. In a
  // row 250 wide the counter spans 190 to 240 and the label 50 to 185.
  match_superlayer_width_scaled(*folder_counter, counter_width, 0);
  pin_max_x_to_superlayer(*folder_counter, counter_inset);

  folder_label->set_name("folder_label");
  set_font(*folder_label, VLMFontManager::shared().get_font(regular_font, label_font_size));
  set_text_color(*folder_label, colors.subjectUnselected);
  attach_text_row(folder_label, 4);
  pin_min_x_to_superlayer(*folder_label, label_inset);
  place_left_of_sibling(*folder_label, *folder_counter, std::nullopt, label_spacing);
}

void OVLFolderTableCellView::attach_text_row(const std::shared_ptr<OVLLabelView>& label, double y_offset) {
  add_sub_view(label);
  pin_min_y_to_superlayer(*label, std::nullopt, y_offset);
  match_superlayer_height_scaled(*label, text_row_height, 0);
}

void OVLFolderTableCellView::reload_content() {
  const VLMFolderLook* look = look_of(object);
  if (!look) return;
  folder_label->text_layer->set_text(look->name);
  // A total of 0 gives an empty text, but the counter keeps its 50 points, so the label's width
  // does not depend on it.
  folder_counter->text_layer->set_text(look->threads_total > 0 ? std::to_string(look->threads_total) : std::string());
  update_look();
}

void OVLFolderTableCellView::update_look() {
  const VLMFolderLook* look = look_of(object);
  if (!look) return;
  const auto& colors = VLMColorManager::shared();
  const nova::Color text_color = selected ? colors.subject : colors.subjectUnselected;
  set_text_color(*folder_label, text_color);
  set_text_color(*folder_counter, text_color);
  set_font(*folder_label, VLMFontManager::shared().get_font(selected ? medium_font : regular_font, label_font_size));

  // An icon with a palette colour keeps it when the selection changes; the others follow the text.
  const nova::Color tint = look->palette_color ? look->palette_color->color() : text_color;
  auto icon = vlm_application_image(look->icon_name);
  if (!icon) {
    // Clearing the contents keeps an earlier folder's icon from staying on the row.
    img_view->set_contents(nullptr);
    return;
  }
  auto tinted = VLMAttachmentUtility::tint_image(icon, tint);
  // At a scale of 2, an image 40 pixels wide measures 20 points, the icon's size.
  img_view->set_contents(nova::layer::Image::from_rgba(tinted->width, tinted->height, tinted->pixels, icon_scale));
}

void OVLFolderTableCellView::set_selected(bool flag) {
  // The flag is stored even when the row has no look yet, so the next reload_content paints the
  // right state.
  selected = flag;
  if (action_view) action_view->selected = flag;
  if (cell_view) cell_view->set_selected(flag);
  update_look();
}

void OVLFolderTableCellView::refresh_dark_mode() {
  dark_mode = is_dark_mode();
  reload_content();
}
