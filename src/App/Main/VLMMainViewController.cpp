/*
 * Assembles up to three pane controllers around one split view and connects them to the interface
 * dispatcher and the window's toolbar. load_view has to run before setup_view, which fills the
 * split view that load_view made and then registers the list and the viewer as delegates. start
 * connects the search box only if the view is already in a main window with a toolbar, and skips
 * that step otherwise. A pane controller may be null, so the code tests it before use.
 */
#include "App/Main/VLMMainViewController.h"

#include "Shell/Interfaces/VLMBodyViewControllerProtocol.h"
#include "App/Interface/VLMInterface.h"
#include "Shell/Interfaces/VLMMessageViewControllerProtocol.h"
#include "App/Main/VLMMainPaneFactories.h"
#include "App/Main/VLMMainSplitView.h"
#include "App/Main/VLMMainToolBar.h"
#include "App/Main/VLMMainWindow.h"
#include "Core/Logging/VLMLog.h"

#include <gtkmm/box.h>

VLMMainViewController::VLMMainViewController(std::shared_ptr<VLMInterface> interface)
    : interface_(interface ? std::move(interface) : VLMInterface::shared()) {}

VLMMainViewController::~VLMMainViewController() {
  // The panes' views belong to their controllers, which end before the split view does.
  if (split_view_controller) split_view_controller->clear_panes();
}

// Returned by value: the split view made in load_view gets the numbers as they stand then, and
// changing a field later does not reach it.
VLMPaneLimits VLMMainViewController::limits() const {
  VLMPaneLimits limits;
  limits.min_left_size = min_left_size;
  limits.max_left_size = max_left_size;
  limits.min_center_size = min_center_size;
  limits.max_center_size = max_center_size;
  limits.min_detail_size = min_detail_size;
  limits.max_detail_size = max_detail_size;
  return limits;
}

void VLMMainViewController::load_view() {
  auto split = std::make_unique<VLMMainSplitView>(limits());
  split_view_controller = split.get();
  set_view(std::move(split));
}

void VLMMainViewController::setup_view() {
  if (!split_view_controller) {
    log_warn("guard split_view_controller");
    return;
  }
  const nova::app::MainPaneFactories& factories = nova::app::main_pane_factories();
  if (factories.sidebar) folder_view_controller = factories.sidebar();
  if (factories.list) message_view_controller = factories.list();
  // Null when there is no list controller or it lacks the protocol; the viewer factory then gets
  // that null. The list has to be made first because the viewer factory takes it.
  auto list = std::dynamic_pointer_cast<VLMMessageViewControllerProtocol>(message_view_controller);
  if (factories.viewer) detail_view_controller = factories.viewer(list);

  // Pane order is sidebar 0, list 1, viewer 2, and a placeholder has its pane's index.
  const std::shared_ptr<VLMViewController>* panes[3] = {&folder_view_controller, &message_view_controller,
                                                         &detail_view_controller};
  for (int i = 0; i < 3; ++i) {
    if (*panes[i]) {
      split_view_controller->set_pane(i, (*panes[i])->view());
    } else {
      placeholders_[i] = std::make_unique<Gtk::Box>();
      placeholders_[i]->set_name("main_pane_placeholder");
      split_view_controller->set_pane(i, *placeholders_[i]);
    }
  }
  interface_->message_delegate = list;
  interface_->body_delegate = std::dynamic_pointer_cast<VLMBodyViewControllerProtocol>(detail_view_controller);
}

void VLMMainViewController::start() {
  VLMViewController::start();
  if (VLMMainWindow* window = main_window(); window && window->toolbar()) {
    const auto& search_box = window->toolbar()->search_field_controller();
    interface_->search_interface_delegate = search_box;
    std::weak_ptr<VLMViewController> weak = weak_from_this();
    search_box->on_search_left = [weak] {
      // The callback holds only a weak pointer, so it neither keeps this controller alive nor runs
      // on a destroyed one.
      auto self = std::static_pointer_cast<VLMMainViewController>(weak.lock());
      if (self && self->message_view_controller) self->message_view_controller->view().grab_focus();
    };
  }
  if (detail_view_controller) detail_view_controller->start();
  if (folder_view_controller) folder_view_controller->start();
  if (message_view_controller) {
    message_view_controller->start();
    if (window()) message_view_controller->view().grab_focus();
  }
}

void VLMMainViewController::apply_appearance() {
  if (VLMMainWindow* window = main_window(); window && window->toolbar()) window->toolbar()->reload_items();
}

bool VLMMainViewController::focus_in_main_view() {
  Gtk::Window* window = this->window();
  if (!window || !window->is_active() || !is_view_loaded()) return false;
  Gtk::Widget* focus = window->get_focus();
  // is_ancestor does not count the widget itself, so focus on the view is compared separately.
  return focus && (focus == &view() || focus->is_ancestor(view()));
}

VLMMainWindow* VLMMainViewController::main_window() const { return dynamic_cast<VLMMainWindow*>(window()); }
