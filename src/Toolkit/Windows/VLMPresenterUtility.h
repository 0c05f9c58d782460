// Showing a controller, at once or a moment later: as a sheet of a parent controller's window,
// or in a window of its own, modal for the application or not; taking it away again by naming
// the same controller; a plain alert; and opening a link. The windows of their own are kept by
// the presenter's window manager until they close. Main thread only (the delayed forms and
// show_alert_on_main schedule on the main queue).
#pragma once

#include "Toolkit/Windows/VLMWindowProtocols.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VLMViewController;
struct VLMMailtoLink;

class VLMPresenterUtility {
 public:
  // With a parent whose view is in a window, the controller's view is shown in a sheet of that
  // window; otherwise in a window made by a VLMGenericWindowController (the controller's own
  // when it is a window generator), shown modally (nova::ui::ModalRun) or not.
  static void present(std::shared_ptr<VLMViewController> controller, std::shared_ptr<VLMViewController> parent,
                      bool modal);
  // The same, one second later on the main queue.
  static void present_after_delay(std::shared_ptr<VLMViewController> controller,
                                  std::shared_ptr<VLMViewController> parent, bool modal);

  // Closes the presented window that shows the controller (ending its modal run first), then
  // runs the completion. A controller not in such a window (a sheet, or never presented here)
  // logs the warning "dismiss missing controller <controller>", its sheet (if any) is taken
  // away, and the completion still runs.
  static void dismiss(std::shared_ptr<VLMViewController> controller, std::function<void()> completion = {});
  // The same, one second later on the main queue.
  static void dismiss_after_delay(std::shared_ptr<VLMViewController> controller,
                                  std::function<void()> completion = {});

  // An application-modal warning alert with one "OK" button; nothing waits for it.
  static void show_alert(const std::string& message, const std::string& informative);
  // show_alert, later on the main queue.
  static void show_alert_on_main(const std::string& message, const std::string& informative);

  // Opens http and https links with the desktop's handler, and hands mailto links to the mailto
  // handler; every other link (files, shares, scripts, desktop files, other schemes), a mailto
  // link without a handler, and a text that is not a link are refused with a warning. True
  // when the link was opened.
  static bool open_link(const std::string& uri);
  // The receiver of mailto links (the application installs the composer's); empty removes it.
  using MailtoHandler = std::function<bool(const VLMMailtoLink&)>;
  static void set_mailto_handler(MailtoHandler handler);

  // The keeper of the windows presented here.
  static std::shared_ptr<VLMManageWindowControllerProtocol> window_manager();
  // The window controllers it keeps right now (newest last).
  static std::vector<std::shared_ptr<VLMGenericWindowController>> presented_window_controllers();

  static constexpr std::chrono::seconds delay{1};
};
