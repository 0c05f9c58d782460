#include "List/MessageList/OVLMessageTableRowActionView.h"

#include "Core/Caches/VLMFontManager.h"
#include "Core/Utilities/VLMLocalized.h"
#include "List/MessageList/VLMListCellImages.h"
#include "Platform/Layer/Host.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"
#include "Toolkit/Table/VLMOVLTableSwipeActions.h"

namespace {

constexpr double row_action_scale_without_window = 2.0;
constexpr const char* row_action_font = "SFProDisplay-Medium";
constexpr double row_action_font_size = 19;
// The system's light grey.
constexpr nova::layer::Rgba row_action_light_gray{2.0 / 3, 2.0 / 3, 2.0 / 3, 1};

std::shared_ptr<OVLLabelView> make_row_action_label(const char* name, const char* text, bool right_aligned) {
  auto label = OVLView::make<OVLLabelView>();
  label->set_name(name);
  label->text_layer->set_font(VLMFontManager::shared().get_font(row_action_font, row_action_font_size).description());
  label->text_layer->set_text(vlm_localized(text));
  if (right_aligned) label->text_layer->set_alignment(nova::layer::TextAlignment::right);
  label->custom_color = true;
  label->text_layer->set_foreground_color(nova::layer::Rgba::white());
  return label;
}

std::shared_ptr<OVLImageView> make_row_action_image(const char* picture) {
  auto image = OVLView::make<OVLImageView>();
  image->set_contents(vlm_list_cell_tinted_image(picture, nova::Color::grey(1)));
  return image;
}

template <class T>
const std::shared_ptr<T>& made_once(std::shared_ptr<T>& slot, const std::function<std::shared_ptr<T>()>& make) {
  if (!slot) slot = make();
  return slot;
}

}  // namespace

const std::shared_ptr<OVLView>& OVLMessageTableRowActionView::sfondo_view() {
  return made_once<OVLView>(sfondo_view_, [] {
    auto view = OVLView::make<OVLView>();
    view->set_name("sfondo_view");
    view->set_opacity(0);
    return view;
  });
}

const std::shared_ptr<OVLView>& OVLMessageTableRowActionView::action_bg_left() {
  return made_once<OVLView>(action_bg_left_, [] {
    auto view = OVLView::make<OVLView>();
    view->set_name("action_bg_left");
    return view;
  });
}

const std::shared_ptr<OVLLabelView>& OVLMessageTableRowActionView::action_label_left() {
  return made_once<OVLLabelView>(action_label_left_, [] { return make_row_action_label("action_label_left", "Trash", false); });
}

const std::shared_ptr<OVLView>& OVLMessageTableRowActionView::action_bg_right() {
  return made_once<OVLView>(action_bg_right_, [] {
    auto view = OVLView::make<OVLView>();
    view->set_name("action_bg_right");
    return view;
  });
}

const std::shared_ptr<OVLLabelView>& OVLMessageTableRowActionView::action_label_right() {
  return made_once<OVLLabelView>(action_label_right_,
                                 [] { return make_row_action_label("action_label_right", "Archive", true); });
}

const std::shared_ptr<OVLImageView>& OVLMessageTableRowActionView::action_bg_right_image() {
  return made_once<OVLImageView>(action_bg_right_image_, [] { return make_row_action_image("archive_menubtn"); });
}

const std::shared_ptr<OVLImageView>& OVLMessageTableRowActionView::action_bg_left_image() {
  return made_once<OVLImageView>(action_bg_left_image_, [] { return make_row_action_image("trash_menubtn"); });
}

void OVLMessageTableRowActionView::setup_row() {
  auto host = nsview.lock();
  const double scale = host && host->window_scale() ? *host->window_scale() : row_action_scale_without_window;
  const auto prepare = [&](OVLView& layer) {
    layer.nsview = host;
    layer.set_contents_scale(scale);
    layer.dark_mode = dark_mode;
  };
  auto& back = *sfondo_view();
  prepare(back);
  add_sub_view(sfondo_view());
  fill_superlayer(back);

  const auto band = [&](const std::shared_ptr<OVLView>& layer, bool left) {
    prepare(*layer);
    back.add_sub_view(layer);
    if (left) {
      pin_min_x_to_superlayer(*layer, 0);
    } else {
      pin_max_x_to_superlayer(*layer, 0);
    }
    pin_min_y_to_superlayer(*layer, std::nullopt, 0);
    pin_max_y_to_superlayer(*layer, std::nullopt, 0);
    match_superlayer_width(*layer);
  };
  const auto label = [&](const std::shared_ptr<OVLLabelView>& layer, bool left) {
    prepare(*layer);
    back.add_sub_view(layer);
    if (left) {
      pin_min_x_to_superlayer(*layer, label_inset);
    } else {
      pin_max_x_to_superlayer(*layer, label_inset);
    }
    match_superlayer_width(*layer);
    center_y_in_superlayer(*layer, 0);
    match_superlayer_height_scaled(*layer, label_height, 0);
  };
  const auto picture = [&](const std::shared_ptr<OVLImageView>& layer, bool left) {
    prepare(*layer);
    back.add_sub_view(layer);
    if (left) {
      pin_min_x_to_superlayer(*layer, image_inset);
    } else {
      pin_max_x_to_superlayer(*layer, image_inset);
    }
    match_superlayer_width_scaled(*layer, image_size, 0);
    match_superlayer_height_scaled(*layer, image_size, 0);
    pin_min_y_to_superlayer(*layer, std::nullopt, image_top);
    layer->set_opacity(0);
  };
  band(action_bg_left(), true);
  label(action_label_left(), true);
  band(action_bg_right(), false);
  label(action_label_right(), false);
  picture(action_bg_right_image(), false);
  picture(action_bg_left_image(), true);
  action_bg_left()->set_background_color(row_action_light_gray);
  action_bg_right()->set_background_color(row_action_light_gray);
}

void OVLMessageTableRowActionView::set_swipe_actions(const std::shared_ptr<VLMOVLTableSwipeActions>& actions) {
  swipe_actions = actions;
  if (actions) {
    if (const auto& left = actions->swipe_action_info_toward_left) {
      action_label_right()->text_layer->set_text(left->swipe_action_name);
    }
    if (const auto& right = actions->swipe_action_info_toward_right) {
      action_label_left()->text_layer->set_text(right->swipe_action_name);
    }
  }
  apply_swipe_look(false);
  sfondo_view()->set_opacity(1);
}

void OVLMessageTableRowActionView::swipe_moved(bool armed, bool toward_left) {
  action_bg_right()->set_hidden(!toward_left);
  action_label_right()->set_hidden(!toward_left);
  action_bg_left()->set_hidden(toward_left);
  action_label_left()->set_hidden(toward_left);
  apply_swipe_look(armed);
}

void OVLMessageTableRowActionView::apply_swipe_look(bool armed) {
  if (armed) {
    if (swipe_actions && swipe_actions->swipe_action_info_toward_left) {
      action_bg_right()->set_background_color(swipe_actions->swipe_action_info_toward_left->swipe_action_color);
    }
    if (swipe_actions && swipe_actions->swipe_action_info_toward_right) {
      action_bg_left()->set_background_color(swipe_actions->swipe_action_info_toward_right->swipe_action_color);
    }
  } else {
    action_bg_right()->set_background_color(row_action_light_gray);
    action_bg_left()->set_background_color(row_action_light_gray);
  }
  const double label_opacity = armed ? 1 : 0;
  const double picture_opacity = armed ? 0 : idle_image_opacity;
  action_label_left()->set_opacity(label_opacity);
  action_label_right()->set_opacity(label_opacity);
  action_bg_left_image()->set_opacity(picture_opacity);
  action_bg_right_image()->set_opacity(picture_opacity);
}

void OVLMessageTableRowActionView::swipe_cancelled() {
  // In the light appearance the cell's opaque background covers this layer.
  if (dark_mode) sfondo_view()->set_opacity(0);
}

void OVLMessageTableRowActionView::reset_position() { sfondo_view()->set_opacity(0); }

void OVLMessageTableRowActionView::reset_swipe() { sfondo_view()->set_opacity(0); }
