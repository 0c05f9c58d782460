/*
 * Ties a layer tree to GTK's frame cycle. Changes and animations only queue a redraw;
 * snapshot_vfunc then flushes the transaction, lays the tree out and renders it, in that order. A
 * single tick callback serves both animations and live resizing and removes itself when neither
 * needs it. Input arrives through the delegate methods, which mark the event with this widget's
 * host before the overridable handlers see it. Teardown can start from GTK's destroy signal or
 * from the destructor, and both lead to let_go.
 */
#include "Platform/Layer/Gtk/LayerWidget.h"

#include "Platform/Layer/AnimationDriver.h"
#include "Platform/Layer/Gtk/CurrentEvent.h"
#include "Platform/Layer/Gtk/WidgetHost.h"
#include "Platform/Layer/Layer.h"
#include "Platform/Layer/Transaction.h"
#include "Platform/UI/DesktopAppearance.h"

#include <gtk/gtk.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/snapshot.h>

namespace nova::layer {

LayerWidget::LayerWidget() : host_(std::make_shared<WidgetHost>(*this)) {
  set_focusable(true);
  set_overflow(Gtk::Overflow::HIDDEN);
  input_ = std::make_unique<WidgetInput>(*this, static_cast<WidgetInput::Delegate&>(*this));
  appearance_watch_ = nova::ui::watch_desktop_appearance([this] {
    queue_draw();
    on_appearance_changed();
  });
  // The focus ring comes and goes with the keyboard focus.
  signal_state_flags_changed().connect([this](Gtk::StateFlags previous) {
    const Gtk::StateFlags ring = Gtk::StateFlags::FOCUSED | Gtk::StateFlags::FOCUS_VISIBLE;
    // The exclusive or leaves just the flags that changed, so hovering or pressing alone causes no
    // redraw here.
    if (((previous ^ get_state_flags()) & ring) != Gtk::StateFlags{}) queue_draw();
  });
  // A managed widget is gone from GTK before its C++ object: let go of GTK's parts then.
  destroy_connection_ = signal_destroy().connect([this] { let_go(); });
}

LayerWidget::~LayerWidget() {
  // Disconnected first, so that the signal cannot call back into an object that is already being
  // taken apart.
  destroy_connection_.disconnect();
  let_go();
}

void LayerWidget::let_go() {
  // The host loses its widget in detach below, which makes a second call return here.
  if (!host_->widget()) return;
  appearance_watch_.reset();
  if (tick_id_) remove_tick_callback(tick_id_);
  tick_id_ = 0;
  // The popover was attached with set_parent, so it must be unparented before it is destroyed.
  if (popover_) popover_->unparent();
  popover_.reset();
  input_.reset();
  host_->detach();
  // The tree is shared and may outlive the widget, so it must not go on using this host.
  if (root_) root_->set_host({});
}

void LayerWidget::set_root_layer(std::shared_ptr<Layer> root) {
  if (root_) root_->set_host({});
  root_ = std::move(root);
  renderer_.clear();
  if (root_) {
    root_->set_host(host_);
    // Before the first allocation the size is −1 and no frame is set; size_allocate_vfunc sets it
    // later.
    if (width_ >= 0) {
      ScopedTransaction quiet(true);
      root_->set_frame({0, 0, static_cast<double>(width_), static_cast<double>(height_)});
    }
  }
  queue_draw();
}

std::shared_ptr<Host> LayerWidget::host() const { return host_; }

// A null host gives null as well, since dynamic_cast passes null through.
LayerWidget* LayerWidget::from_host(const Host* host) {
  const auto* widget_host = dynamic_cast<const WidgetHost*>(host);
  return widget_host ? widget_host->widget() : nullptr;
}

void LayerWidget::show_menu(const std::shared_ptr<Gio::MenuModel>& menu, Point at) {
  // Without a menu nothing happens, and a popover already open stays open.
  if (!menu) return;
  if (!popover_) {
    popover_ = std::make_unique<Gtk::PopoverMenu>(menu);
    popover_->set_parent(*this);
    popover_->set_has_arrow(false);
  } else {
    popover_->popdown();
    popover_->set_menu_model(menu);
  }
  popover_->set_pointing_to(Gdk::Rectangle(static_cast<int>(at.x), static_cast<int>(at.y), 1, 1));
  popover_->popup();
}

bool LayerWidget::on_input(const InputEvent&) { return false; }

std::shared_ptr<Gio::MenuModel> LayerWidget::menu_for_input(const InputEvent&) { return nullptr; }

bool LayerWidget::deliver(InputEvent& event) {
  event.view = host_.get();
  CurrentEvent::Scope current(gtk_widget_get_root(gobj()), event);
  return on_input(event);
}

bool LayerWidget::offer_context_menu(InputEvent& event) {
  event.view = host_.get();
  std::shared_ptr<Gio::MenuModel> menu;
  {
    CurrentEvent::Scope current(gtk_widget_get_root(gobj()), event);
    menu = menu_for_input(event);
  }
  if (!menu) return false;
  show_menu(menu, event.point);
  return true;
}

void LayerWidget::take_focus() {
  if (accepts_focus() && !has_focus()) grab_focus();
}

// Focus can also be asked for by GTK's keyboard navigation, which does not go through take_focus,
// so accepts_focus is checked here too.
bool LayerWidget::grab_focus_vfunc() { return accepts_focus() && Gtk::Widget::grab_focus_vfunc(); }

void LayerWidget::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  if (!root_) return;
  // Lay out what changed first; the changes it makes are drawn now, not in a frame of their own.
  drawing_ = true;
  // Flushing comes before layout so that layout works on the changes already made, and both come
  // before rendering.
  Transaction::flush();
  root_->layout_if_needed();
  drawing_ = false;
  renderer_.render(snapshot->gobj(), *root_,
                   {0, 0, static_cast<double>(get_width()), static_cast<double>(get_height())});
  if (shows_focus_ring()) draw_focus_ring(snapshot->gobj());
}

bool LayerWidget::shows_focus_ring() const {
  const Gtk::StateFlags flags = get_state_flags();
  return has_focus() && (flags & Gtk::StateFlags::FOCUS_VISIBLE) != Gtk::StateFlags{};
}

void LayerWidget::draw_focus_ring(GtkSnapshot* snapshot) const {
  const float width = static_cast<float>(get_width());
  const float height = static_cast<float>(get_height());
  // With a ring width of 2, a widget under 4 points in either direction has no room for two
  // opposite edges.
  if (width < 2 * focus_ring_width || height < 2 * focus_ring_width) return;
  GskRoundedRect outline;
  graphene_rect_t bounds;
  graphene_rect_init(&bounds, 0, 0, width, height);
  gsk_rounded_rect_init_from_rect(&outline, &bounds, focus_ring_radius);
  const float widths[4] = {focus_ring_width, focus_ring_width, focus_ring_width, focus_ring_width};
  const GdkRGBA colour = focus_ring_colour;
  const GdkRGBA colours[4] = {colour, colour, colour, colour};
  gtk_snapshot_append_border(snapshot, &outline, widths, colours);
}

void LayerWidget::size_allocate_vfunc(int width, int height, int baseline) {
  Gtk::Widget::size_allocate_vfunc(width, height, baseline);
  if (width != width_ || height != height_) {
    // The first allocation, coming from −1, is not a resize and starts no live resize.
    if (width_ >= 0) {
      live_resize_ = true;
      resized_since_tick_ = true;
      ensure_ticking();
    }
    width_ = width;
    height_ = height;
    if (root_) {
      ScopedTransaction quiet(true);
      root_->set_frame({0, 0, static_cast<double>(width), static_cast<double>(height)});
    }
  }
  // GTK needs a widget with a popover child to present it during its own allocation, or the
  // popover is not placed again.
  if (popover_) popover_->present();
}

void LayerWidget::animations_started() {
  animating_ = true;
  ensure_ticking();
  queue_draw();
}

void LayerWidget::layers_changed() {
  // Without this check, a layout pass that changes layers would ask for another frame each time
  // one is drawn.
  if (!drawing_) queue_draw();
}

void LayerWidget::ensure_ticking() {
  if (tick_id_) return;
  tick_id_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) { return on_tick(); });
}

bool LayerWidget::on_tick() {
  bool again = false;
  if (animating_) {
    AnimationDriver::shared().step();
    // Queued before asking whether animations remain, so the values of the last step are drawn
    // too.
    queue_draw();
    animating_ = AnimationDriver::shared().has_animations(host_.get());
    again = animating_;
  }
  if (live_resize_) {
    // The resize lasts while each frame brings a new size.
    if (resized_since_tick_) {
      resized_since_tick_ = false;
      again = true;
    } else {
      live_resize_ = false;
    }
  }
  // Returning false removes the callback, so the id is cleared with it; otherwise ensure_ticking
  // would take it as still running.
  if (!again) tick_id_ = 0;
  return again;
}

}  // namespace nova::layer
