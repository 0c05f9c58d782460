// The widget that shows one layer tree and takes its input (one per hosting controller). It
// draws the tree through GtkSnapshot (LayerRenderer.h), keeps the root layer as large as itself,
// steps the animations on its frame clock while some run, is in a live resize while its size
// changes, gives the tree its window's scale and the desktop's appearance, and turns GTK's input
// into InputEvents (WidgetInput.h) that it hands to on_input, making each the window's current
// event while it is delivered. It takes the keyboard focus on a press. While it has the focus
// and the window shows the focus (keyboard use), it draws a ring just inside its edges.
//
// Layers keep only a weak reference to their host: the widget owns it (host()). Main thread only.
#pragma once

#include "Platform/Layer/Gtk/LayerRenderer.h"
#include "Platform/Layer/Gtk/WidgetInput.h"
#include "Platform/Layer/InputEvent.h"

#include <gdk/gdk.h>
#include <gtkmm/widget.h>

#include <memory>

namespace Gio {
class MenuModel;
}
namespace Gtk {
class PopoverMenu;
}
namespace nova::ui {
class AppearanceWatch;
}

namespace nova::layer {

class Host;
class Layer;
class WidgetHost;

class LayerWidget : public Gtk::Widget, private WidgetInput::Delegate {
 public:
  LayerWidget();
  ~LayerWidget() override;

  // The tree shown: its root gets this widget's host and the widget's size as its frame.
  void set_root_layer(std::shared_ptr<Layer> root);
  const std::shared_ptr<Layer>& root_layer() const { return root_; }
  // The host the tree's layers see.
  std::shared_ptr<Host> host() const;
  // The widget that shows a host, or null (another kind of host, or the widget is gone).
  static LayerWidget* from_host(const Host* host);

  // Shows a menu in a popover pointing at a point of the widget (the previous one closes).
  void show_menu(const std::shared_ptr<Gio::MenuModel>& menu, Point at);
  // The popover of the last menu shown, or null.
  Gtk::PopoverMenu* menu_popover() const { return popover_.get(); }

  // True while the widget's size changes (from a change until a frame passes without one).
  bool in_live_resize() const { return live_resize_; }
  // The nodes the renderer made so far.
  const LayerRenderer::Counters& render_counters() const { return renderer_.counters(); }

 protected:
  // An event for the tree; true when it ends here, false lets GTK pass a key on to the window.
  virtual bool on_input(const InputEvent& event);
  // The context menu a secondary press asks for, or none: the press then goes on as input.
  virtual std::shared_ptr<Gio::MenuModel> menu_for_input(const InputEvent& event);
  // The desktop's appearance changed (after the widget redrew).
  virtual void on_appearance_changed() {}
  // Whether the widget may take the keyboard focus now.
  virtual bool accepts_focus() const { return true; }

  // The ring of the focused widget: its width and corner radius in points, and its colour.
  static constexpr float focus_ring_width = 2.0f;
  static constexpr float focus_ring_radius = 3.0f;
  static constexpr GdkRGBA focus_ring_colour{0.21f, 0.52f, 0.89f, 0.8f};

  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  bool grab_focus_vfunc() override;

 private:
  friend class WidgetHost;

  bool deliver(InputEvent& event) override;
  bool offer_context_menu(InputEvent& event) override;
  void take_focus() override;

  bool shows_focus_ring() const;
  void draw_focus_ring(GtkSnapshot* snapshot) const;
  // Drops the GTK parts and leaves the tree without a host (once).
  void let_go();
  void animations_started();
  void layers_changed();
  void ensure_ticking();
  bool on_tick();

  std::shared_ptr<WidgetHost> host_;
  std::shared_ptr<Layer> root_;
  LayerRenderer renderer_;
  std::unique_ptr<WidgetInput> input_;
  std::unique_ptr<Gtk::PopoverMenu> popover_;
  std::unique_ptr<nova::ui::AppearanceWatch> appearance_watch_;
  sigc::connection destroy_connection_;
  unsigned tick_id_ = 0;
  bool animating_ = false;
  bool live_resize_ = false;
  bool resized_since_tick_ = false;
  bool drawing_ = false;
  int width_ = -1;
  int height_ = -1;
};

}  // namespace nova::layer
