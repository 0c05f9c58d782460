#include "Toolkit/Layer/OVLNSViewController.h"

#include "Platform/Layer/Host.h"
#include "Platform/UI/DesktopAppearance.h"
#include "Toolkit/Layer/OVLAppearance.h"
#include "Toolkit/Layer/OVLNSControllerBbView.h"
#include "Toolkit/Layer/OVLNSControllerView.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/object.h>

namespace {

constexpr double controller_scale_without_window = 2.0;

// Layers without a host ask the desktop through GTK once a hosted tree exists.
void install_desktop_appearance() {
  static const bool installed = [] {
    OVLAppearance::set_current_provider([] { return nova::ui::desktop_is_dark(); });
    return true;
  }();
  (void)installed;
}

}  // namespace

OVLNSViewController::OVLNSViewController() = default;
OVLNSViewController::~OVLNSViewController() = default;

// ---- Set-up -------------------------------------------------------------------------------------

void OVLNSViewController::load_view() {
  install_desktop_appearance();
  auto background = std::make_unique<OVLNSControllerBbView>();
  auto* host = Gtk::make_managed<OVLNSControllerView>();
  host->controller = std::static_pointer_cast<OVLNSViewController>(weak_from_this().lock());
  host_view_ = host;
  make_host_layer(host->host(),
                  {0, 0, static_cast<double>(host->get_width()), static_cast<double>(host->get_height())});
  host->set_root_layer(my_host_layer);
  background->set_child(*host);
  set_view(std::move(background));
}

void OVLNSViewController::make_host_layer(const std::shared_ptr<nova::layer::Host>& host,
                                          const nova::layer::Rect& bounds) {
  auto layer = OVLView::make<OVLHostView>();
  layer->set_frame(bounds);
  layer->nsview = host;
  layer->set_nsview_recursively(host);
  auto scale = host ? host->window_scale() : std::nullopt;
  layer->set_contents_scale(scale.value_or(controller_scale_without_window));
  layer->dark_mode = layer->is_dark_mode();
  my_host_layer = std::move(layer);
}

void OVLNSViewController::view_did_load() {
  dark_mode = is_dark_mode();
  apply_appearance();
}

// ---- Appearance ---------------------------------------------------------------------------------

void OVLNSViewController::update_dark_mode() {
  dark_mode = is_dark_mode();
  apply_appearance();
  if (!my_host_layer) return;
  my_host_layer->dark_mode = my_host_layer->is_dark_mode();
  for (const auto& view : my_host_layer->sub_views()) view->refresh_dark_mode();
}

bool OVLNSViewController::is_dark_mode() const {
  if (my_host_layer) {
    if (auto host = my_host_layer->nsview.lock()) return host->dark_appearance();
  }
  return OVLAppearance::current_is_dark();
}

// ---- Hit testing --------------------------------------------------------------------------------

std::shared_ptr<OVLView> OVLNSViewController::hit_layer(const OVLEvent& event) {
  if (!my_host_layer) return nullptr;
  auto hit = my_host_layer->hit_test(event.point);
  for (nova::layer::Layer* layer = hit.get(); layer; layer = layer->superlayer()) {
    if (dynamic_cast<OVLView*>(layer)) return std::static_pointer_cast<OVLView>(layer->shared_from_this());
  }
  return nullptr;
}

std::shared_ptr<OVLView> OVLNSViewController::acceptor(const std::shared_ptr<OVLView>& hit, const OVLEvent& event,
                                                       Question question) {
  for (nova::layer::Layer* layer = hit.get(); layer; layer = layer->superlayer()) {
    auto* view = dynamic_cast<OVLView*>(layer);
    if (view && (view->*question)(event)) return std::static_pointer_cast<OVLView>(view->shared_from_this());
  }
  return nullptr;
}

void OVLNSViewController::choose_first_responder(const std::shared_ptr<OVLView>& hit, const OVLEvent& event) {
  auto chosen = acceptor(hit, event, &OVLView::accepts_first_responder);
  if (!chosen || chosen == my_first_responder) return;
  if (my_first_responder) my_first_responder->my_first_responder = false;
  my_first_responder = chosen;
  chosen->my_first_responder = true;
}

// ---- Routing ------------------------------------------------------------------------------------

bool OVLNSViewController::handle_event(const OVLEvent& event) {
  switch (event.kind) {
    case OVLEventKind::left_mouse_down:
      mouse_down(event);
      break;
    case OVLEventKind::left_mouse_dragged:
      mouse_dragged(event);
      break;
    case OVLEventKind::left_mouse_up:
      mouse_up(event);
      break;
    case OVLEventKind::right_mouse_down:
      right_mouse_down(event);
      break;
    case OVLEventKind::right_mouse_up:
      right_mouse_up(event);
      break;
    case OVLEventKind::mouse_moved:
      mouse_moved(event);
      break;
    case OVLEventKind::mouse_entered:
      mouse_entered(event);
      break;
    case OVLEventKind::mouse_exited:
      mouse_exited(event);
      break;
    case OVLEventKind::scroll_wheel:
      scroll_wheel(event);
      break;
    case OVLEventKind::touches_began:
      touches_began(event);
      break;
    case OVLEventKind::touches_moved:
      touches_moved(event);
      break;
    case OVLEventKind::touches_ended:
      touches_ended(event);
      break;
    case OVLEventKind::key_down:
      return key_down(event);
    case OVLEventKind::key_up:
      return key_up(event);
    case OVLEventKind::flags_changed:
      flags_changed(event);
      break;
    case OVLEventKind::menu:
      break;
  }
  return true;
}

void OVLNSViewController::mouse_down(const OVLEvent& event) {
  auto hit = hit_layer(event);
  if (!hit) return;
  choose_first_responder(hit, event);
  auto taker = acceptor(hit, event, &OVLView::accepts_mouse_down);
  my_mouse_down = taker;
  if (!taker) return;
  if (taker->accepts_drag(event)) {
    my_dragging = taker;
    taker->drag_began(event);
  }
  taker->mouse_down(event);
}

void OVLNSViewController::mouse_dragged(const OVLEvent& event) {
  if (auto dragged = my_dragging) dragged->mouse_dragged(event);
}

void OVLNSViewController::mouse_up(const OVLEvent& event) {
  if (auto dragged = my_dragging) {
    dragged->drag_ended(event);
    dragged->mouse_up(event);
    my_dragging.reset();
    my_mouse_down.reset();
    return;
  }
  if (auto pressed = my_mouse_down) pressed->mouse_up(event);
  my_mouse_down.reset();
}

void OVLNSViewController::right_mouse_down(const OVLEvent& event) {
  auto hit = hit_layer(event);
  if (!hit) return;
  my_right_mouse_down = acceptor(hit, event, &OVLView::accepts_mouse_down);
}

void OVLNSViewController::right_mouse_up(const OVLEvent& event) {
  if (auto pressed = my_right_mouse_down) pressed->right_mouse_up(event);
  my_right_mouse_down.reset();
}

std::shared_ptr<Gio::MenuModel> OVLNSViewController::menu_for_event(const OVLEvent& event) {
  auto hit = hit_layer(event);
  if (!hit) return nullptr;
  auto giver = acceptor(hit, event, &OVLView::accepts_menu);
  return giver ? giver->menu_for_event(event) : nullptr;
}

void OVLNSViewController::scroll_wheel(const OVLEvent& event) {
  auto hit = hit_layer(event);
  if (!hit) return;
  if (auto taker = acceptor(hit, event, &OVLView::accepts_scroll_wheel)) taker->scroll_wheel(event);
}

void OVLNSViewController::mouse_moved(const OVLEvent& event) {
  auto hit = hit_layer(event);
  auto target = hit ? acceptor(hit, event, &OVLView::accepts_mouse_over) : nullptr;
  if (!target) {
    mouse_exited(event);
    return;
  }
  if (target == my_mouse_over) return;
  mouse_exited(event);
  my_mouse_over = target;
  mouse_entered(event);
}

void OVLNSViewController::mouse_entered(const OVLEvent& event) {
  if (auto target = my_mouse_over) {
    target->my_mouse_is_over = true;
    target->mouse_entered(event);
  }
}

void OVLNSViewController::mouse_exited(const OVLEvent& event) {
  if (auto target = my_mouse_over) {
    target->my_mouse_is_over = false;
    target->mouse_exited(event);
    my_mouse_over.reset();
  }
}

void OVLNSViewController::touches_began(const OVLEvent& event) {
  auto hit = hit_layer(event);
  if (!hit) return;
  choose_first_responder(hit, event);
  if (auto taker = acceptor(hit, event, &OVLView::accepts_touch_drag)) my_touch_dragging = taker;
}

void OVLNSViewController::touches_moved(const OVLEvent& event) {
  if (auto follower = my_touch_dragging) follower->touches_moved(event);
}

void OVLNSViewController::touches_ended(const OVLEvent& event) {
  if (my_touch_dragging) {
    my_touch_dragging.reset();
    my_mouse_down.reset();
    return;
  }
  if (auto pressed = my_mouse_down) pressed->mouse_up(event);
  my_mouse_down.reset();
}

bool OVLNSViewController::key_down(const OVLEvent& event) {
  auto responder = my_first_responder;
  if (!responder || !responder->accepts_key_events(event)) {
    // A key no layer takes ends here, except Tab and Shift+Tab: those move the window's focus on.
    const bool tab = event.key_value == GDK_KEY_Tab || event.key_value == GDK_KEY_ISO_Left_Tab ||
                     event.key_value == GDK_KEY_KP_Tab;
    return !tab;
  }
  return responder->key_down(event);
}

bool OVLNSViewController::key_up(const OVLEvent& event) {
  auto responder = my_first_responder;
  return !(responder && responder->accepts_key_events(event));
}

void OVLNSViewController::flags_changed(const OVLEvent& event) {
  if (auto responder = my_first_responder) responder->accepts_key_events(event);
}
