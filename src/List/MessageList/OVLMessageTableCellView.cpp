#include "List/MessageList/OVLMessageTableCellView.h"

#include "Contacts/Avatars/VLMIconManager.h"
#include "Core/Caches/VLMFontManager.h"
#include "Core/Dates/VLMDateUtility.h"
#include "Core/Utilities/VLMLocalized.h"
#include "List/MessageList/VLMListCellImages.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Layer/Host.h"
#include "Platform/Layer/Transaction.h"
#include "Toolkit/Appearance/VLMColorManager.h"
#include "Toolkit/Table/OVLRowView.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double cell_scale_without_window = 2.0;
// The window background of the dark appearance, behind a swiped cell.
constexpr nova::layer::Rgba dark_window_background{0.141, 0.141, 0.141, 1};

nova::layer::Rgba cell_rgba(const nova::Color& color, double alpha = -1) {
  return {color.red, color.green, color.blue, alpha < 0 ? color.alpha : alpha};
}

void style_cell_label(OVLLabelView& label, const VLMFont& font, const nova::Color& color) {
  label.custom_color = true;
  label.text_layer->set_font(font.description());
  label.text_layer->set_foreground_color(cell_rgba(color));
}

// The first `count` code points of a UTF-8 text (an invalid text is cut at its first bad byte).
std::string cell_code_point_prefix(const std::string& text, std::size_t count) {
  const gchar* end = nullptr;
  g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end);
  const std::string valid(text.data(), static_cast<std::size_t>(end - text.data()));
  if (static_cast<std::size_t>(g_utf8_strlen(valid.data(), static_cast<gssize>(valid.size()))) <= count) return valid;
  const gchar* stop = g_utf8_offset_to_pointer(valid.data(), static_cast<glong>(count));
  return std::string(valid.data(), static_cast<std::size_t>(stop - valid.data()));
}

}  // namespace

OVLMessageTableCellView::~OVLMessageTableCellView() = default;

void OVLMessageTableCellView::setup_row() {
  auto delegate = cell_delegatex.lock();
  text_inset = delegate && delegate->show_icons() ? inset_with_icons : inset_without_icons;
  place_layers();
  if (!delegate) return;
  auto& center = delegate->notification_center();
  std::weak_ptr<OVLMessageTableCellView> weak = std::static_pointer_cast<OVLMessageTableCellView>(shared_from_this());
  icon_observation_ = center.add_observer(VLMIconManager::icon_downloaded_noty, nullptr,
                                          [weak](const nova::Notification& notification) {
                                            if (auto cell = weak.lock()) cell->icon_changed(notification);
                                          });
}

void OVLMessageTableCellView::place_layers() {
  const auto& colors = VLMColorManager::shared();
  auto host = nsview.lock();
  const double scale = host && host->window_scale() ? *host->window_scale() : cell_scale_without_window;
  const auto add = [&](const std::shared_ptr<OVLView>& layer, const char* name) {
    if (name) layer->set_name(name);
    layer->set_contents_scale(scale);
    add_sub_view(layer);
  };

  add(filino_view, "filino_view");
  filino_view->set_background_color({0.75, 0.75, 0.75, 0.2});
  match_superlayer_width(*filino_view);
  match_superlayer_height_scaled(*filino_view, 1, 0);
  pin_max_y_to_superlayer(*filino_view, std::nullopt, 0);

  add(date_label, "date_label");
  style_cell_label(*date_label, VLMFont{VLMFontManager::system_family, 13, true}, colors.accent);
  date_label->text_layer->set_alignment(nova::layer::TextAlignment::right);
  pin_min_y_to_superlayer(*date_label, std::nullopt, 15);
  match_superlayer_height_scaled(*date_label, 15, 0);
  pin_max_x_to_superlayer(*date_label, 20);
  set_date_width(0);

  add(img_view, "img_view");
  img_view->set_frame({28, 14, 32, 32});
  img_view->set_corner_radius(16);
  img_view->set_border_width(1);
  img_view->set_border_color(cell_rgba(colors.folder_background));

  add(from_label, "from_label");
  style_cell_label(*from_label, VLMFont{VLMFontManager::system_family, 13, true}, colors.subjectUnselected);
  pin_min_x_to_superlayer(*from_label, text_inset);
  pin_min_y_to_superlayer(*from_label, std::nullopt, 15);
  match_superlayer_height_scaled(*from_label, 20, 0);
  place_left_of_sibling(*from_label, *date_label, std::nullopt, 5);

  add(thread_border, "thread_border");
  thread_border->set_frame({0, 34, 15, 15});
  thread_border->set_corner_radius(5);
  thread_border->set_border_width(1);
  thread_border->set_border_color(cell_rgba(colors.subject));
  thread_border->custom_color = true;
  thread_border->text_layer->set_foreground_color(nova::layer::Rgba::white());
  thread_border->set_hidden(true);

  thread_label->set_name("thread_label");
  thread_label->set_contents_scale(scale);
  thread_border->add_sub_view(thread_label);
  thread_label->set_frame({0, 0, 15, 15});
  style_cell_label(*thread_label, VLMFont{VLMFontManager::system_family, 11, true}, colors.subject);
  thread_label->text_layer->set_alignment(nova::layer::TextAlignment::center);

  attachment_view->image = vlm_list_cell_image("icons8-attach-64");
  attachment_view->darkmode_image = vlm_list_cell_tinted_image("icons8-attach-64", nova::Color::grey(1));
  add(attachment_view, "attachment_view");
  attachment_view->set_frame({0, 32, 20, 20});
  attachment_view->set_opacity(0.8);
  attachment_view->set_hidden(true);

  add(subject_label, "subject_label");
  subject_label->set_frame({text_inset, 30, 10, 25});
  style_cell_label(*subject_label, VLMFontManager::shared().get_font(subject_font, 19), colors.subject);

  add(detail_label, "detail_label");
  style_cell_label(*detail_label, VLMFont{VLMFontManager::system_family, 12, true}, colors.subjectUnselected);
  detail_label->text_layer->set_wrapped(true);
  pin_min_y_to_superlayer(*detail_label, std::nullopt, 53);
  pin_max_y_to_superlayer(*detail_label, std::nullopt, 15);
  pin_min_x_to_superlayer(*detail_label, 27);
  pin_max_x_to_superlayer(*detail_label, 24);

  unread_view->type = button_type::toggle;
  add(unread_view, "unread_view");
  unread_view->set_frame({7, 37, 10, 10});
  std::weak_ptr<OVLMessageTableCellView> weak = std::static_pointer_cast<OVLMessageTableCellView>(shared_from_this());
  unread_view->click_block = [weak](OVLButtonView&) {
    if (auto cell = weak.lock()) cell->toggle_unread();
  };

  starred_view->type = button_type::toggle;
  starred_view->image = vlm_list_cell_image("starredicon");
  starred_view->mixed_image = vlm_list_cell_tinted_image("starredicon", nova::Color::rgba(1, 0, 0));
  add(starred_view, "starred_view");
  starred_view->set_frame({5, 16, 14, 14});
  starred_view->click_block = [weak](OVLButtonView&) {
    if (auto cell = weak.lock()) cell->toggle_star();
  };

  section_view->set_contents(vlm_list_cell_image("grab_handler"));
  section_view->set_background_color(nova::layer::Rgba::clear());
  add(section_view, "section_view");
  match_superlayer_width_scaled(*section_view, 36, 0);
  match_superlayer_height_scaled(*section_view, 36, 0);
  pin_max_x_to_superlayer(*section_view, 0);
  pin_max_y_to_superlayer(*section_view, std::nullopt, 1);
  section_view->set_hidden(true);

  add(selection_view, "selection");
  fill_superlayer(*selection_view);
  set_selected(selected);
}

void OVLMessageTableCellView::set_date_width(double width) {
  auto own = date_label->constraints();
  if (date_width_) std::erase(own, date_width_);
  date_label->set_constraints(own);
  date_width_ = match_superlayer_width_scaled(*date_label, width, 0);
}

void OVLMessageTableCellView::reload_content() {
  auto delegate = cell_delegatex.lock();
  if (!delegate) return;
  auto shown = delegate->row_look(*this);
  if (!shown || !shown->complete()) return;
  look = shown;

  img_view->set_contents(nullptr);
  if (delegate->show_icons()) {
    is_icon_fetched = false;
    img_view->set_contents(nullptr);
    request_icon();
  }
  update_day_marker();
  fill_sender_and_date(*shown);
  fill_subject(*shown);
  detail_label->text_layer->set_text(shown->snippet ? cell_code_point_prefix(*shown->snippet, snippet_characters) : "");
  unread_view->status = shown->unread >= 1 ? button_status::on : button_status::off;
  unread_view->render_status(unread_view->status);
  starred_view->status = shown->starred >= 1 ? button_status::on : button_status::off;
  starred_view->render_status(starred_view->status);
}

void OVLMessageTableCellView::request_icon() {
  auto delegate = cell_delegatex.lock();
  if (!delegate || !look) return;
  delegate->request_icon(look->sender, std::static_pointer_cast<OVLMessageTableCellView>(shared_from_this()));
}

void OVLMessageTableCellView::update_day_marker() {
  auto delegate = cell_delegatex.lock();
  if (!delegate || !look || !delegate->list_is_inbox() || delegate->list_is_searching()) {
    set_day_marker(false);
    return;
  }
  auto above = delegate->previous_thread_sort(*this);
  if (!above) {
    set_day_marker(false);
    return;
  }
  auto below = delegate->next_thread_sort(*this);
  const std::int32_t below_day = below ? below->day : 0;
  set_day_marker(above->day == look->day && below_day != look->day && look->day != 0);
}

void OVLMessageTableCellView::set_day_marker(bool show) {
  is_section = show;
  section_view->set_hidden(!show);
  if (show) section_view->set_background_color(nova::layer::Rgba::clear());
}

void OVLMessageTableCellView::fill_sender_and_date(const VLMMessageRowLook& shown) {
  from_label->text_layer->set_text(shown.sender_text);
  std::string date;
  if (shown.date) {
    auto delegate = cell_delegatex.lock();
    date = delegate ? VLMDateUtility::list_date_string(*shown.date, delegate->now())
                    : VLMDateUtility::list_date_string(*shown.date);
  }
  date_label->text_layer->set_text(date);
  set_date_width(std::ceil(date_label->text_layer->text_size().width));
}

void OVLMessageTableCellView::fill_subject(const VLMMessageRowLook& shown) {
  auto parent = superlayer();
  double right = parent ? parent->bounds().size.width - subject_right_margin : default_right_bound;

  if (shown.folder_message_count < 2) {
    thread_border->set_hidden(true);
  } else {
    thread_label->text_layer->set_text(std::to_string(shown.folder_message_count));
    auto box = thread_border->frame();
    box.origin.x = right - box.size.width;
    thread_border->set_frame(box);
    thread_border->set_hidden(false);
    right = box.origin.x;
  }

  std::string text = shown.subject ? cell_code_point_prefix(*shown.subject, subject_characters) : "";
  if (text.empty()) text = vlm_localized("This message has no subject");
  if (shown.local_draft) {
    text = "[Local Draft] " + text;
  } else if (shown.thread_in_drafts) {
    text = "[Draft] " + text;
  }
  subject_label->text_layer->set_text(text);

  auto frame = subject_label->frame();
  double room = right - frame.origin.x;
  if (shown.attachment_count >= 1) room -= attachment_room;
  frame.size.width = std::min(room, std::ceil(subject_label->text_layer->text_size().width));
  subject_label->set_frame(frame);

  if (shown.attachment_count < 1) {
    attachment_view->set_hidden(true);
  } else {
    auto mark = attachment_view->frame();
    mark.origin.x = frame.origin.x + frame.size.width + 5;
    attachment_view->set_frame(mark);
    attachment_view->set_hidden(false);
  }
}

void OVLMessageTableCellView::set_selected(bool flag) {
  selected = flag;
  selection_view->set_background_color(cell_rgba(VLMColorManager::shared().accent, flag ? 0.1 : 0));
}

bool OVLMessageTableCellView::is_bulk_swipe(const OVLEvent& event) {
  if (!is_section || row() == 0) return false;
  const auto point = section_view->convert_point_from(event.point, nullptr);
  return point.x >= 0 && point.y >= 0;
}

void OVLMessageTableCellView::set_swipe_background(bool active) {
  if (!is_dark_mode()) {
    set_background_color(nova::layer::Rgba::white());
    return;
  }
  if (active) {
    nova::layer::Transaction::begin();
    nova::layer::Transaction::set_disable_actions(true);
    set_background_color(dark_window_background);
    nova::layer::Transaction::commit();
  } else {
    set_background_color(nova::layer::Rgba::clear());
  }
}

void OVLMessageTableCellView::set_swipe_actions(const std::shared_ptr<VLMOVLTableSwipeActions>&) {
  set_swipe_background(true);
}
void OVLMessageTableCellView::swipe_completed(bool) { set_swipe_background(false); }
void OVLMessageTableCellView::swipe_cancelled() { set_swipe_background(false); }
void OVLMessageTableCellView::set_animating(bool flag) { set_swipe_background(flag); }
void OVLMessageTableCellView::dark_mode_changed() { set_swipe_background(false); }

void OVLMessageTableCellView::toggle_unread() {
  auto delegate = cell_delegatex.lock();
  if (!delegate || !look || !look->complete()) return;
  const bool message_unread = look->unread == 1;
  if (message_unread != look->thread_in_unread) return;
  delegate->run_cell_action(message_unread ? vlm_action_type::mark_as_read : vlm_action_type::mark_as_unread,
                            look->thread);
}

void OVLMessageTableCellView::toggle_star() {
  auto delegate = cell_delegatex.lock();
  if (!delegate || !look || !look->complete()) return;
  delegate->run_cell_action(look->starred == 1 ? vlm_action_type::mark_as_unstarred : vlm_action_type::mark_as_starred,
                            look->thread);
}

void OVLMessageTableCellView::set_icon(std::shared_ptr<const VLMImage> image, std::optional<bool> person) {
  if (!nova::is_main_thread()) {
    std::weak_ptr<OVLMessageTableCellView> weak = std::static_pointer_cast<OVLMessageTableCellView>(shared_from_this());
    nova::DispatchQueue::main()->async([weak, image = std::move(image), person] {
      if (auto cell = weak.lock()) cell->set_icon(image, person);
    });
    return;
  }
  is_icon_fetched = person.has_value() && !*person;
  if (!image) {
    img_view->set_contents(nullptr);
    return;
  }
  img_view->set_contents(nova::layer::Image::from_rgba(image->width, image->height, image->pixels, 2.0));
}

void OVLMessageTableCellView::icon_changed(const nova::Notification& notification) {
  auto delegate = cell_delegatex.lock();
  if (!delegate || !delegate->show_icons()) return;
  const std::string* mail = notification.value<std::string>("mail");
  if (!mail) return;
  std::weak_ptr<OVLMessageTableCellView> weak = std::static_pointer_cast<OVLMessageTableCellView>(shared_from_this());
  nova::DispatchQueue::main()->async([weak, mail = *mail] {
    auto cell = weak.lock();
    if (!cell || !cell->look || !cell->look->sender || cell->look->sender->mail != mail) return;
    auto list = cell->cell_delegatex.lock();
    if (!list || !list->show_icons()) return;
    cell->is_icon_fetched = false;
    cell->img_view->set_contents(nullptr);
    cell->request_icon();
  });
}

std::optional<VLMRollerMessage> OVLMessageTableCellView::message() const {
  if (!look || !look->message) return std::nullopt;
  return VLMRollerMessage{look->message, look->sender};
}
