// The toolbar's search box as the main window sees it: a view for the toolbar, the interface
// dispatcher's search entry point and a list of listeners (the thread list and the viewer,
// added by the launch) told of every search the box runs.
// The list's own search field takes its place once it exists; a plain entry stands in for it.
#pragma once

#include "Shell/Interfaces/VLMSearchInterfaceControllerProtocol.h"
#include "Shell/Interfaces/VLMSearchFieldViewControllerProtocol.h"
#include "Platform/Dispatch/MulticastDelegate.h"

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}


class VLMToolbarSearchController : public VLMSearchInterfaceControllerProtocol {
 public:
  // The box's view, placed in the toolbar (main thread).
  virtual Gtk::Widget& search_view() = 0;

  nova::MulticastDelegate<VLMSearchFieldViewControllerProtocol> search_field_multi_delegatex;
  // The user left the box with Escape (its search ended): the main window puts the focus back
  // into its main view.
  std::function<void()> on_search_left;
};
