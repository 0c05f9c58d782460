// Where the main window's panes come from: the executable installs one factory per pane (the
// folders sidebar, the thread list, the thread viewer) and one for the toolbar's search box, so
// that the application shell needs none of the libraries that make them. A factory left empty,
// or answering null, gives an empty placeholder pane (and the plain search box).
//
//   nova::app::install_main_pane_factories({
//       .sidebar = [] { return std::make_shared<VLMFolderViewController>(); },
//       .list = [] { return std::make_shared<VLMMessageViewController>(); },
//       .viewer = [](const auto& list) { auto v = std::make_shared<VLMDetailFullWebViewController>();
//                                        v->detail_delegatex = list; return v; },
//   });
//
// A pane's controller is started by the main view's start (VLMViewController::start; the list
// starts its list there) and may adopt, as the main view finds with dynamic casts:
// VLMMessageViewControllerProtocol (the list: the interface dispatcher's list delegate),
// VLMBodyViewControllerProtocol (the viewer: its body delegate) and
// VLMSearchFieldViewControllerProtocol (a listener of the search box). Main thread only.
#pragma once

#include <functional>
#include <memory>

class VLMViewController;
class VLMMessageViewControllerProtocol;
class VLMToolbarSearchController;

namespace nova::app {

struct MainPaneFactories {
  using PaneFactory = std::function<std::shared_ptr<VLMViewController>()>;
  PaneFactory sidebar;
  PaneFactory list;
  // Given the list pane as the viewer's delegate (null when the list is not one).
  std::function<std::shared_ptr<VLMViewController>(const std::shared_ptr<VLMMessageViewControllerProtocol>& list)>
      viewer;
  std::function<std::shared_ptr<VLMToolbarSearchController>()> search_box;
};

// Replaces the factories; main windows made from now on use them.
void install_main_pane_factories(MainPaneFactories factories);
const MainPaneFactories& main_pane_factories();

}  // namespace nova::app
