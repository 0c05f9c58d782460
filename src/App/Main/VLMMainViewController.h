// The main window's content: the folders sidebar, the thread list and the thread viewer side by
// side with fixed dividers (VLMMainSplitView). The panes come from the installed factories
// (VLMMainPaneFactories); a pane without one is an empty placeholder and its controller field
// stays null. When the view loads, the list and the viewer become the interface dispatcher's
// delegates; start (after the minimal start-up) gives the dispatcher the toolbar's search box,
// starts the viewer, the sidebar and the list and puts the keyboard focus on the list. Every
// appearance change makes the toolbar's items again. It answers the single-key shortcuts
// whether the focus lies in the main view. Main thread only.
#pragma once

#include "App/Main/VLMMainPaneWidths.h"
#include "App/Shortcuts/VLMMainViewFocusProtocol.h"
#include "Toolkit/Controllers/VLMViewController.h"

#include <memory>

class VLMInterface;
class VLMMainSplitView;
class VLMMainWindow;

class VLMMainViewController : public VLMViewController, public VLMMainViewFocusProtocol {
 public:
  // `interface` null: the shared dispatcher.
  explicit VLMMainViewController(std::shared_ptr<VLMInterface> interface = nullptr);
  ~VLMMainViewController() override;

  double min_left_size = 216.0;
  double max_left_size = 250.0;
  double min_center_size = 380.0;
  double max_center_size = 380.0;
  double min_detail_size = 400.0;
  double max_detail_size = 10000.0;

  VLMMainSplitView* split_view_controller = nullptr;
  std::shared_ptr<VLMViewController> folder_view_controller;
  std::shared_ptr<VLMViewController> message_view_controller;
  std::shared_ptr<VLMViewController> detail_view_controller;

  // The pane limits of the fields above.
  VLMPaneLimits limits() const;

  void setup_view() override;
  void start() override;
  void apply_appearance() override;

  // The active window is this view's window and its focus lies inside this view.
  bool focus_in_main_view() override;

  // The main window showing this view, or null.
  VLMMainWindow* main_window() const;

 protected:
  void load_view() override;

 private:
  std::shared_ptr<VLMInterface> interface_;
  std::unique_ptr<Gtk::Widget> placeholders_[3];
};
