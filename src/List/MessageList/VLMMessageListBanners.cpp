// The thread list's banners (empty-folder bar, sync, sending and no-connection banners) and its
// "No Messages" background.
#include "Core/Caches/VLMFontManager.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMLocalized.h"
#include "List/MessageList/VLMMessageViewController.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Layer/Host.h"
#include "Platform/Layer/Transaction.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMActionShadow.h"
#include "Sync/Refresh/VLMMultipleRefreshInfo.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"
#include "Toolkit/Layer/OVLViewControllerView.h"

#include <chrono>

namespace {

constexpr double banner_scale_without_window = 2.0;
constexpr std::chrono::milliseconds sync_hide_delay{2000};
constexpr std::chrono::milliseconds no_connection_delay{2000};
constexpr double sfondo_label_height = 30;
constexpr double sfondo_font_size = 21;
constexpr double sfondo_start_scale = 0.8;
constexpr double sfondo_show_duration = 0.4;
// The system's grey and light grey.
constexpr nova::layer::Rgba sfondo_gray{0.5, 0.5, 0.5, 1};
constexpr nova::layer::Rgba pull_light_gray{2.0 / 3, 2.0 / 3, 2.0 / 3, 1};
constexpr double pull_backdrop_opacity = 0.1;
constexpr double pull_backdrop_height = 400;
constexpr const char* pull_font = "SFUIDisplay-Regular";
constexpr double pull_font_size = 15;
constexpr double pull_label_bottom = 5;
constexpr double pull_label_width = 200;
constexpr double pull_label_height = 30;

// The send's shadow: a shared one under "action_shadow", else a copy of the object, which the
// send posts while it holds it (the copy is taken on the posting thread, before any hop).
std::shared_ptr<VLMActionShadow> sending_shadow_of(const nova::Notification& notification) {
  if (const auto* shared = notification.value<std::shared_ptr<VLMActionShadow>>("action_shadow")) return *shared;
  // With neither form the result is null: the banner still shows, but its Cancel button has
  // nothing to cancel.
  if (!notification.object) return nullptr;
  return std::make_shared<VLMActionShadow>(*static_cast<const VLMActionShadow*>(notification.object));
}

}  // namespace

void VLMMessageViewController::build_pull_to_refresh(OVLView& view) {
  auto backdrop = OVLView::make<OVLView>();
  backdrop->set_name("pull_backdrop");
  backdrop->set_background_color(pull_light_gray);
  backdrop->set_opacity(pull_backdrop_opacity);
  view.add_sub_view(backdrop);
  center_x_in_superlayer(*backdrop, 0);
  pin_max_y_to_superlayer(*backdrop, std::nullopt, 0);
  match_superlayer_height_scaled(*backdrop, pull_backdrop_height, 0);
  pin_min_x_to_superlayer(*backdrop, 0);
  pin_max_x_to_superlayer(*backdrop, 0);

  auto label = OVLView::make<OVLLabelView>();
  label->set_name("pull");
  label->text_layer->set_text(vlm_localized("Refresh"));
  label->text_layer->set_alignment(nova::layer::TextAlignment::center);
  // The named face when it is installed, else the system font of that size.
  label->text_layer->set_font(VLMFontManager::shared().get_font(pull_font, pull_font_size).description());
  label->custom_color = true;
  label->text_layer->set_foreground_color(pull_light_gray);
  // Label and backdrop are siblings under the view: were the label inside the backdrop, the
  // backdrop's opacity of 0.1 would fade the text as well.
  view.add_sub_view(label);
  center_x_in_superlayer(*label, 0);
  pin_max_y_to_superlayer(*label, std::nullopt, pull_label_bottom);
  match_superlayer_width_scaled(*label, pull_label_width, 0);
  match_superlayer_height_scaled(*label, pull_label_height, 0);
}

// Hangs a banner's root layer in the host at full width and fixed height, tied to the top or
// bottom edge by one named constraint. place_banner later finds that constraint by the same
// identifier, so the two must agree.
void VLMMessageViewController::add_banner(OVLViewController& banner, const char* name, double height,
                                          const std::string& identifier, bool at_top, double hidden_offset) {
  auto host = my_host_layer->nsview.lock();
  const auto& layer = banner.view();
  layer->set_name(name);
  layer->nsview = host;
  layer->set_contents_scale(host && host->window_scale() ? *host->window_scale() : banner_scale_without_window);
  layer->dark_mode = dark_mode;
  my_host_layer->add_sub_view(layer);
  match_superlayer_width(*layer);
  match_superlayer_height_scaled(*layer, height, 0);
  center_x_in_superlayer(*layer, 0);
  // The host is flipped: its minimum y is its top edge.
  if (at_top) {
    pin_min_y_to_superlayer(*layer, identifier, hidden_offset);
  } else {
    // The pin takes an inset from the bottom edge, so the sign turns: a hidden_offset of 40
    // becomes an inset of -40, which puts the banner's lower edge 40 below the host's.
    // place_banner names that same place by a raw offset of 40.
    pin_max_y_to_superlayer(*layer, identifier, -hidden_offset);
  }
}

void VLMMessageViewController::build_banners() {
  if (!my_host_layer) return;
  auto background = message_sfondo_view();
  background->set_name("message_sfondo_view");
  background->set_opacity(0);
  fill_superlayer(*background);
  auto label = OVLView::make<OVLLabelView>();
  label->set_name("sfondo_label");
  label->text_layer->set_text(vlm_localized("No Messages"));
  label->text_layer->set_alignment(nova::layer::TextAlignment::center);
  label->text_layer->set_font(VLMFont{VLMFontManager::system_family, sfondo_font_size, false}.description());
  label->custom_color = true;
  label->text_layer->set_foreground_color(sfondo_gray);
  background->add_sub_view(label);
  center_y_in_superlayer(*label, 0);
  match_superlayer_height_scaled(*label, sfondo_label_height, 0);
  pin_min_x_to_superlayer(*label, 0);
  pin_max_x_to_superlayer(*label, 0);

  // A controller already set is kept; otherwise the factory installed by now decides, and one
  // installed later no longer affects this list.
  if (!sending_controller) sending_controller = vlm_make_sending_banner();
  // All four start just outside the host: the top bar with its upper edge one height above, the
  // others with their lower edge one height below.
  add_banner(*empty_controller, "empty_view", empty_view_h, empty_view_top, true, -empty_view_h);
  add_banner(*syncing_controller, "sync_view", sync_view_h, sync_view_bottom, false, sync_view_h);
  add_banner(*sending_controller, "sending_view", sending_view_h, sending_view_bottom, false, sending_view_h);
  add_banner(*noconnection_controller, "no_connection_view", no_connection_view_h, no_connection_view_bottom, false,
             no_connection_view_h);
  my_host_layer->layout_if_needed();
}

// Moves a banner by rewriting the offset of its named constraint: 0 is fully shown, one banner
// height past the edge is hidden, negative for the top bar. A banner whose view is not loaded is
// left alone rather than loaded.
void VLMMessageViewController::place_banner(OVLViewController& banner, const std::string& identifier, double offset) {
  if (!banner.is_view_loaded()) return;
  const auto& layer = banner.view();
  update_constraint(*layer, identifier, 1.0, offset);
  // The parent resolves its sublayers' constraints, so it is laid out first; the banner then
  // arranges its own content within the new frame.
  if (auto* parent = layer->superlayer()) {
    parent->set_needs_layout();
    parent->layout_if_needed();
  }
  layer->layout_if_needed();
}

// Reads back where place_banner last put a banner, by searching for the same identifier. None
// means the view is not loaded or carries no such constraint, which is different from an offset of
// 0.
std::optional<double> VLMMessageViewController::banner_offset(OVLViewController& banner,
                                                              const std::string& identifier) const {
  if (!banner.is_view_loaded()) return std::nullopt;
  for (const auto& constraint : banner.view()->constraints()) {
    const auto* identified = dynamic_cast<const OVLCAConstraint*>(constraint.get());
    if (identified && identified->ca_identifier == identifier) return identified->offset();
  }
  return std::nullopt;
}

// None stands for no folder, no store, a folder gone from the store or a failed read, which is
// only logged. Callers treat it as matching no type.
std::optional<std::int16_t> VLMMessageViewController::folder_type_of(const VLMFolderRef& folder) {
  if (!folder) return std::nullopt;
  auto stack = services().stack ? services().stack : nova::data::Stack::default_stack();
  if (!stack) return std::nullopt;
  try {
    return nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) -> std::optional<std::int16_t> {
      // The reference is resolved inside this transaction, and only the plain number leaves it.
      VLMFolder stored = folder.in(t);
      if (!stored) return std::nullopt;
      return stored.folderType();
    });
  } catch (const std::exception& error) {
    log_error(std::string("folder_type_of ") + error.what());
    return std::nullopt;
  }
}

// ---- Sync banner ----

void VLMMessageViewController::refresh_event(const std::shared_ptr<const VLMMultipleRefreshInfo>& info, bool started) {
  if (started) {
    refresh_info = info;
    update_sync_view();
  } else {
    refresh_info = nullptr;
    show_sync_view(false, false);
  }
}

// Showing is queued at once, hiding waits 2 seconds, so a very short refresh still leaves the
// banner readable. Both go through the main queue, so the banner has not moved yet when this
// returns.
void VLMMessageViewController::show_sync_view(bool show, bool loading_more) {
  // Held weakly: a list that is gone has no banner to move (and its services may be gone too).
  std::weak_ptr<VLMMessageViewController> weak = std::static_pointer_cast<VLMMessageViewController>(shared_from_this());
  auto apply = [weak, show, loading_more] {
    if (auto self = weak.lock()) self->apply_sync_view(show, loading_more);
  };
  if (show) {
    nova::DispatchQueue::main()->async(std::move(apply));
  } else {
    nova::DispatchQueue::main()->after(sync_hide_delay, std::move(apply), services().clock);
  }
}

void VLMMessageViewController::apply_sync_view(bool show, bool loading_more) {
  if (show) {
    // loading_more must be set before the label update that reads it. last_folder is the list's
    // folder when the block runs, not when the banner was asked for.
    syncing_controller->loading_more = loading_more;
    syncing_controller->last_syncing_folder = last_folder;
    syncing_controller->update_sync_label();
    place_banner(*syncing_controller, sync_view_bottom, 0);
  } else {
    place_banner(*syncing_controller, sync_view_bottom, sync_view_h);
  }
}

// Shows the banner when the running refresh concerns the list's folder: the same folder, another
// of the same type (one account's inbox refreshed while another inbox is shown), or no folder on
// either side. Two folders of different types settle it as hidden.
void VLMMessageViewController::update_sync_view() {
  const auto info = refresh_info;
  if (!info) {
    show_sync_view(false, false);
    return;
  }
  const VLMFolderRef& refreshed = info->folder;
  const VLMFolderRef& shown = last_folder;
  bool show = false;
  if (refreshed && shown && refreshed.id() == shown.id()) {
    show = true;
  } else if (refreshed && shown) {
    const auto a = folder_type_of(refreshed);
    const auto b = folder_type_of(shown);
    show = a && b && *a == *b;
  } else if (!refreshed && !shown) {
    show = true;
  }
  // Here exactly one of the two folders is missing, as two missing ones already gave true. Without
  // a folder type, only a list with no folder shows the banner. With a type, the shown folder must
  // be of it: a refresh for the inbox type shows over an inbox, not over trash or a list without a
  // folder.
  if (!show && !(refreshed && shown)) {
    // The refresh's folder type decides.
    if (!info->folder_type) {
      show = !shown;
    } else {
      const auto type = folder_type_of(shown);
      show = shown && type && *type == static_cast<std::int16_t>(*info->folder_type);
    }
  }
  show_sync_view(show, show && info->load_more);
}

// ---- Sending banner ----

void VLMMessageViewController::start_send_delay_mail(const nova::Notification& notification) {
  log_verbose("start_send_delay_mail");
  show_sending_view(true, sending_shadow_of(notification));
}

// Leaves the banner alone; start_send_delay_mail is what raises it.
void VLMMessageViewController::start_sending_mail(const nova::Notification&) { log_verbose("start_sending_mail"); }

void VLMMessageViewController::end_sending_mail(const nova::Notification&) {
  log_verbose("end_sending_mail");
  show_sending_view(false, nullptr);
}

void VLMMessageViewController::show_sending_view(bool show, std::shared_ptr<VLMActionShadow> shadow) {
  // Held strongly, unlike in the sync banner: a queued block keeps the list alive until it has
  // run.
  auto self = std::static_pointer_cast<VLMMessageViewController>(shared_from_this());
  auto apply = [self, show, shadow = std::move(shadow)] {
    if (!self->sending_controller) self->sending_controller = vlm_make_sending_banner();
    // Comes before the move, so the old send's percentage is cleared before the banner appears.
    // When hiding, the null shadow lets go of the send.
    self->sending_controller->set_action_shadow(shadow);
    self->place_banner(*self->sending_controller, self->sending_view_bottom, show ? 0 : self->sending_view_h);
  };
  if (nova::is_main_thread()) {
    apply();
  } else {
    nova::DispatchQueue::main()->async(std::move(apply));
  }
}

// ---- No-connection banner ----

void VLMMessageViewController::reachability_changed(bool reachable) {
  std::weak_ptr<VLMMessageViewController> weak = std::static_pointer_cast<VLMMessageViewController>(shared_from_this());
  nova::DispatchQueue::main()->after(
      no_connection_delay,
      [weak, reachable] {
        if (auto self = weak.lock()) self->show_no_connection_view(!reachable);
      },
      services().clock);
}

void VLMMessageViewController::show_no_connection_view(bool show) {
  // A short drop shows nothing.
  if (show && services().reachable && services().reachable()) return;
  place_banner(*noconnection_controller, no_connection_view_bottom, show ? 0 : no_connection_view_h);
}

// ---- Empty-folder bar ----

void VLMMessageViewController::update_empty_view() {
  const auto type = folder_type_of(last_folder);
  const bool bar = type && (*type == static_cast<std::int16_t>(folder_type::trash) ||
                            *type == static_cast<std::int16_t>(folder_type::spam));
  if (bar) {
    empty_controller->last_folder = last_folder;
    empty_controller->update_empty_label();
    place_banner(*empty_controller, empty_view_top, 0);
  } else {
    place_banner(*empty_controller, empty_view_top, -empty_view_h);
  }
}

void VLMMessageViewController::empty_folder(const VLMFolderRef& folder) {
  if (!folder) return;
  if (services().clean_folder) services().clean_folder(folder);
}

// ---- "No Messages" background ----

void VLMMessageViewController::update_inbox_zero_background() {
  is_inbox = folder_type_of(last_folder) == std::optional<std::int16_t>(static_cast<std::int16_t>(folder_type::inbox));
  // Cleared here because the return below, taken when there are rows, must leave it false.
  inbox_zero = false;
  const auto& background = message_sfondo_view();
  if (table_view()->number_of_rows > 0) {
    if (background->opacity() > 0) {
      nova::layer::ScopedTransaction quiet(true);
      background->set_opacity(0);
    }
    return;
  }
  show_inbox_zero_background();
  // An empty search in the inbox shows the background but is not inbox zero.
  inbox_zero = is_inbox && !is_searching;
}

void VLMMessageViewController::show_inbox_zero_background() {
  const auto& background = message_sfondo_view();
  background->set_opacity(1);
  // The background grows in from 80 % of its size.
  const auto size = background->bounds().size;
  nova::layer::BasicAnimation grow;
  grow.key_path = "bounds.size";
  grow.from = nova::layer::Size{size.width * sfondo_start_scale, size.height * sfondo_start_scale};
  grow.to = size;
  grow.duration = sfondo_show_duration;
  grow.timing = nova::layer::TimingFunction::ease_out;
  background->add_animation(grow, "sfondo_show");
}
