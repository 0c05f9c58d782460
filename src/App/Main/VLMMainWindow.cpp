/*
 * Stacks a toolbar above a content view in one vertical box and lets both be replaced while the
 * window lives. The toolbar is prepended and the content appended, so either may be set first. The
 * find action and the pane keys are installed in the constructor, before there is a toolbar or
 * content, and therefore look them up when they run.
 */
#include "App/Main/VLMMainWindow.h"

#include "App/Main/VLMMainPaneFocus.h"
#include "App/Main/VLMMainSplitView.h"
#include "App/Main/VLMMainToolBar.h"
#include "App/Main/VLMMenuBarFocus.h"
#include "Core/Config/VLMAppDisplayTitle.h"
#include "Platform/UI/Undo/UndoManager.h"
#include "Toolkit/Controllers/VLMViewController.h"

#include <gtkmm/application.h>

VLMMainWindow::VLMMainWindow(const Glib::RefPtr<Gtk::Application>& application)
    : undo_manager_(std::make_shared<nova::ui::UndoManager>()) {
  if (application) set_application(application);
  set_name("VLMMainWindow");
  set_title(app_display_title);
  set_show_menubar(true);
  VLMMenuBarFocus::watch(*this);
  set_hide_on_close(true);
  set_default_size(static_cast<int>(default_size.width), static_cast<int>(default_size.height));
  set_child(layout_);
  undo_manager_->attach(G_ACTION_MAP(gobj()));
  // "win.find": the search box takes the focus, as "/" does in the main view.
  add_action("find", [this] {
    if (toolbar_) toolbar_->search_field_controller()->activate_search(std::nullopt);
  });
  nova::app::install_pane_keys(*this, [this] { return panes(); });
}

// The result has four entries whatever is missing, toolbar first, so a position always means the
// same pane.
std::vector<Gtk::Widget*> VLMMainWindow::panes() const {
  std::vector<Gtk::Widget*> panes{toolbar_.get()};
  auto* split = content_ && content_->is_view_loaded() ? dynamic_cast<VLMMainSplitView*>(&content_->view()) : nullptr;
  for (int i = 0; i < 3; ++i) panes.push_back(split ? split->pane(i) : nullptr);
  return panes;
}

// Both widgets leave the box while it still exists: members are destroyed in reverse order,
// content and toolbar before layout_.
VLMMainWindow::~VLMMainWindow() {
  if (toolbar_) layout_.remove(*toolbar_);
  if (content_ && content_->is_view_loaded()) layout_.remove(content_->view());
}

void VLMMainWindow::set_toolbar(std::unique_ptr<VLMMainToolBar> toolbar) {
  // The old toolbar has to leave the box before the assignment destroys it; null just takes it
  // away.
  if (toolbar_) layout_.remove(*toolbar_);
  toolbar_ = std::move(toolbar);
  if (toolbar_) layout_.prepend(*toolbar_);
}

void VLMMainWindow::set_content_view_controller(std::shared_ptr<VLMViewController> controller) {
  if (content_ && content_->is_view_loaded()) layout_.remove(content_->view());
  content_ = std::move(controller);
  if (!content_) return;
  Gtk::Widget& view = content_->view();
  view.set_vexpand(true);
  view.set_hexpand(true);
  layout_.append(view);
  // The controller's first appearance pass ran while its view was outside any window.
  content_->appearance_did_change();
}

void VLMMainWindow::set_frame(const VLMRect& frame) {
  // Fractions are cut off: a width of 800.9 gives 800.
  set_default_size(static_cast<int>(frame.width), static_cast<int>(frame.height));
}
