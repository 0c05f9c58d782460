// The root views of view controllers. A VLMControllerView places its subviews with constraints
// (VLMViewConstraints.h) and tells its controller, while that controller is alive, of every change
// of the desktop's appearance; a VLMControllerDrawView also lets a delegate, while it is alive,
// paint its background before the subviews are drawn.
#pragma once

#include "Toolkit/Controllers/VLMControllerDrawViewProtocol.h"
#include "Toolkit/Helpers/VLMGeometry.h"

#include <gtkmm/widget.h>

#include <memory>
#include <string>

class VLMViewController;

namespace nova::ui {
class AppearanceWatch;
}

class VLMControllerView : public Gtk::Widget {
 public:
  VLMControllerView();
  ~VLMControllerView() override;

  std::string name;
  std::weak_ptr<VLMViewController> view_controller;

  // Makes `subview` a child of this view; it stays where its constraints put it. A managed
  // widget (Gtk::make_managed) is deleted with this view.
  void add_subview(Gtk::Widget& subview);
  void remove_subview(Gtk::Widget& subview);

  // The appearance changed: the controller's appearance_did_change, when the controller is alive.
  void appearance_changed();

 private:
  std::unique_ptr<nova::ui::AppearanceWatch> appearance_watch_;
};

class VLMControllerDrawView : public VLMControllerView {
 public:
  std::weak_ptr<VLMControllerDrawViewProtocol> draw_delegatex;

 protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
};
