#include "List/EmptyFolder/OVLEmptyViewController.h"

#include "Core/Caches/VLMFontManager.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Data/ReadContext.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"
#include "Toolkit/Layer/OVLViewControllerView.h"

#include <optional>

namespace {

// The system's grey.
constexpr nova::layer::Rgba gray{0.5, 0.5, 0.5, 1};
constexpr double button_radius = 8;
constexpr double button_border = 1;
constexpr const char* label_font = "SFProDisplay-Regular";
constexpr double label_font_size = 14;

}  // namespace

OVLEmptyViewController::OVLEmptyViewController(std::shared_ptr<nova::data::Stack> stack) : stack_(std::move(stack)) {}

void OVLEmptyViewController::view_did_load(const std::shared_ptr<OVLViewControllerView>& root) {
  root->set_background_color(gray);

  auto& button = *empty_btn;
  button.set_name("empty_btn");
  button.set_corner_radius(button_radius);
  button.set_border_width(button_border);
  button.set_border_color(nova::layer::Rgba::white());
  button.set_title(vlm_localized("Empty"));
  button.label()->custom_color = true;
  button.label()->text_layer->set_foreground_color(nova::layer::Rgba::white());
  std::weak_ptr<OVLViewController> weak_self = weak_from_this();
  button.click_block = [weak_self](OVLButtonView&) {
    if (auto self = std::static_pointer_cast<OVLEmptyViewController>(weak_self.lock())) self->empty_clicked();
  };
  root->add_sub_view(empty_btn);
  match_superlayer_width_scaled(button, button_width, 0);
  pin_max_x_to_superlayer(button, button_right);
  match_superlayer_height_scaled(button, button_height, 0);
  center_y_in_superlayer(button, 0);

  auto& label = *empty_label;
  label.set_name("empty_label");
  label.text_layer->set_text(vlm_localized("Trash"));
  // The named face when it is installed, else the system font of that size.
  label.text_layer->set_font(VLMFontManager::shared().get_font(label_font, label_font_size).description());
  label.custom_color = true;
  label.text_layer->set_foreground_color(nova::layer::Rgba::white());
  root->add_sub_view(empty_label);
  pin_min_x_to_superlayer(label, label_left);
  place_left_of_sibling(label, button, std::nullopt, label_gap);
  match_superlayer_height_scaled(label, label_height, 0);
  center_y_in_superlayer(label, 0);
}

void OVLEmptyViewController::empty_clicked() {
  if (!last_folder) return;
  if (auto delegate = empty_delegatex.lock()) delegate->empty_folder(last_folder);
}

void OVLEmptyViewController::update_empty_label() {
  if (!last_folder) return;
  auto stack = stack_ ? stack_ : nova::data::Stack::default_stack();
  if (!stack) return;
  std::optional<std::int64_t> type;
  try {
    type = nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) -> std::optional<std::int64_t> {
      const VLMFolder folder = last_folder.in(t);
      if (!folder) return std::nullopt;
      return static_cast<std::int64_t>(folder.folderType());
    });
  } catch (const std::exception& error) {
    log_warn(std::string("update_empty_label ") + error.what());
    return;
  }
  if (!type) return;
  if (*type == static_cast<std::int64_t>(folder_type::trash)) {
    empty_label->text_layer->set_text("Trash");
  } else if (*type == static_cast<std::int64_t>(folder_type::spam)) {
    empty_label->text_layer->set_text("Spam");
  }
}
