/*
 * Gives a controller's root widget a constraint layout and a watch on the desktop's appearance.
 * Each report goes through a weak pointer to the controller, so a view that outlives its
 * controller simply stays quiet.
 */
#include "Toolkit/Controllers/VLMControllerView.h"

#include "Platform/UI/DesktopAppearance.h"
#include "Toolkit/Controllers/VLMViewController.h"

#include <gtkmm/constraintlayout.h>
#include <gtkmm/snapshot.h>

VLMControllerView::VLMControllerView()
    : appearance_watch_(nova::ui::watch_desktop_appearance([this] { appearance_changed(); })) {
  set_layout_manager(Gtk::ConstraintLayout::create());
  set_hexpand(true);
  set_vexpand(true);
}

VLMControllerView::~VLMControllerView() {
  // The watch's handler holds `this`, so it goes before the teardown. GTK needs children
  // unparented before their parent is finalized.
  appearance_watch_.reset();
  while (Gtk::Widget* child = get_first_child()) child->unparent();
}

void VLMControllerView::add_subview(Gtk::Widget& subview) { subview.set_parent(*this); }

void VLMControllerView::remove_subview(Gtk::Widget& subview) {
  // A widget that sits in another parent is left alone.
  if (subview.get_parent() == this) subview.unparent();
}

void VLMControllerView::appearance_changed() {
  if (auto controller = view_controller.lock()) controller->appearance_did_change();
}

void VLMControllerDrawView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  if (auto delegate = draw_delegatex.lock()) {
    delegate->draw_background(*snapshot, VLMRect{0, 0, static_cast<double>(get_width()),
                                                 static_cast<double>(get_height())});
  }
  // The base draws the children, so calling it last puts them on top of the background.
  Gtk::Widget::snapshot_vfunc(snapshot);
}
