// What the interface dispatcher does to the desktop and to the windows around it: the clipboard,
// revealing files in the file manager, error alerts, the context menus it pops up on the message
// list, the avatar lookup, and the contacts window. The default object does each for real; a test
// gives the dispatcher one that records. Main thread only.
#pragma once

#include "Core/Errors/VLMError.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Gio {
class MenuModel;
}
namespace Gtk {
class Widget;
}
class VLMAppDelegate;

// A point in a widget's coordinates.
struct VLMInterfacePoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const VLMInterfacePoint&, const VLMInterfacePoint&) = default;
};

class VLMInterfaceEffects {
 public:
  virtual ~VLMInterfaceEffects() = default;

  // The clipboard's text becomes `text`.
  virtual void copy_text(const std::string& text);
  // The file manager shows the file or folder selected (FileManager1 ShowItems).
  virtual void reveal_file(const std::filesystem::path& file);
  // An alert with the error, modal for the whole application.
  virtual void present_error(const VLMError& error);
  // Where the input event the view's window is handling now (the last press or key it took)
  // happened, in the view's coordinates; none without a window or without such an event.
  virtual std::optional<VLMInterfacePoint> current_event(Gtk::Widget* view);
  // Pops the menu up on the view at the point (nothing without a view).
  virtual void show_menu(const std::shared_ptr<Gio::MenuModel>& menu, Gtk::Widget* view, VLMInterfacePoint at);
  // Asks the avatar manager for the sender's picture (colour, failures remembered); the answer
  // reaches the views through the manager's caches and notification.
  virtual void fetch_icon(const std::string& mail, const std::string& name);
  // Opens (or brings forward) the contacts window, where the person with that mail was added.
  virtual void open_contacts_window(const std::string& mail);

  // The delegate whose contacts window opens; kept weakly.
  std::weak_ptr<VLMAppDelegate> app_delegate;
};
