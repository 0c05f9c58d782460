#include "Platform/UI/WeakWindow.h"

#include <gtkmm/window.h>

namespace nova::ui {

struct WeakWindow::Ref {
  GWeakRef weak;
  explicit Ref(GObject* object) { g_weak_ref_init(&weak, object); }
  ~Ref() { g_weak_ref_clear(&weak); }
};

WeakWindow::WeakWindow(Gtk::Window* window) {
  if (window) ref_ = std::make_shared<Ref>(G_OBJECT(window->gobj()));
}

Gtk::Window* WeakWindow::get() const {
  if (!ref_) return nullptr;
  GObject* object = static_cast<GObject*>(g_weak_ref_get(&ref_->weak));
  if (!object) return nullptr;
  // GTK keeps every window until it is destroyed; the reference taken here is only for the look-up.
  Gtk::Window* window = Glib::wrap(GTK_WINDOW(object));
  g_object_unref(object);
  return window;
}

}  // namespace nova::ui
