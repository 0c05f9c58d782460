/*
 * Presents view controllers in windows, dismisses them, and opens links. A presented controller is
 * wrapped in a VLMGenericWindowController, which one of two static managers keeps alive: one for
 * sheets, one for windows of their own. Dismissal goes the other way, from the content controller
 * to the window controller showing it. The delayed variants queue the same calls on the main
 * queue. Links are sorted by scheme, and mail links go to a handler installed at run time.
 */
#include "Toolkit/Windows/VLMPresenterUtility.h"

#include "Core/Logging/VLMLog.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ModalRun.h"
#include "Platform/UI/Sheet.h"
#include "Platform/UI/UriLauncher.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Helpers/VLMMailtoLink.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"

#include <gtkmm/window.h>
#include <glib.h>

#include <algorithm>
#include <mutex>

namespace {

// Its list holds the strong references that keep window controllers alive once present has
// returned. Opening adds a controller and closing removes it, after which the controller and its
// window can go.
class PresenterWindowManager final : public VLMManageWindowControllerProtocol {
 public:
  void window_controller_opened(const std::shared_ptr<VLMGenericWindowController>& controller) override {
    // A controller reported twice is listed once, so a single removal is enough to release it.
    if (std::find(open_.begin(), open_.end(), controller) == open_.end()) open_.push_back(controller);
  }
  void window_controller_closed(const std::shared_ptr<VLMGenericWindowController>& controller) override {
    open_.erase(std::remove(open_.begin(), open_.end(), controller), open_.end());
  }
  // The open window controller showing `content`, or null.
  std::shared_ptr<VLMGenericWindowController> showing(const std::shared_ptr<VLMViewController>& content) const {
    for (const auto& controller : open_) {
      // Compares pointers, so only the very same content controller matches; the earliest opened
      // window wins.
      if (controller->content_view_controller() == content) return controller;
    }
    return nullptr;
  }
  std::vector<std::shared_ptr<VLMGenericWindowController>> open_;
};

// The windows presented in a window of their own.
std::shared_ptr<PresenterWindowManager> manager() {
  static auto shared = std::make_shared<PresenterWindowManager>();
  return shared;
}

// The windows of sheets, kept apart: a dismissal does not find them among the presented windows.
std::shared_ptr<PresenterWindowManager> sheets() {
  static auto shared = std::make_shared<PresenterWindowManager>();
  return shared;
}

// Guards mailto_handler, so it can be set on one thread while a link is opened on another.
std::mutex mailto_mutex;
VLMPresenterUtility::MailtoHandler mailto_handler;

bool open_mailto(const std::string& uri) {
  VLMPresenterUtility::MailtoHandler handler;
  {
    std::lock_guard lock(mailto_mutex);
    // The handler is copied under the lock and called outside it, so it may itself call
    // set_mailto_handler without a deadlock.
    handler = mailto_handler;
  }
  if (!handler) {
    log_warn("open_link no mailto handler " + uri);
    return false;
  }
  auto link = VLMMailtoLink::parse(uri);
  if (!link) {
    log_warn("open_link invalid mailto link " + uri);
    return false;
  }
  return handler(*link);
}

}  // namespace

// A parent that is in a window gets the controller as a sheet, and `modal` then plays no part.
// Without a parent, or with one that has no window, the controller gets a window of its own, modal
// or not.
void VLMPresenterUtility::present(std::shared_ptr<VLMViewController> controller,
                                  std::shared_ptr<VLMViewController> parent, bool modal) {
  if (!controller) return;
  if (Gtk::Window* parent_window = parent ? parent->window() : nullptr) {
    // No generator is passed, so a sheet has a plain window even for a controller that can
    // generate its own. The empty frame name means that no size is stored.
    auto sheet = VLMGenericWindowController::create_window(sheets(), "", controller, nullptr);
    // create_window took only the size from the controller; this call puts its view in the window.
    sheet->set_content_view_controller(controller);
    nova::ui::present_as_sheet(*sheet->window(), *parent_window);
    return;
  }
  auto generator = std::dynamic_pointer_cast<VLMWindowGeneratorProtocol>(controller);
  auto window_controller = VLMGenericWindowController::create_window(manager(), "", controller, generator);
  window_controller->set_content_view_controller(controller);
  if (modal) {
    // Set before the run begins, so that a dismissal during the run knows there is one to stop.
    window_controller->modal = true;
    // The end callback holds the window controller weakly and so does not prolong its life.
    std::weak_ptr<VLMGenericWindowController> weak = window_controller;
    nova::ui::ModalRun::begin(*window_controller->window(), [weak] {
      if (auto ended = weak.lock()) ended->modal = false;
    });
  } else {
    window_controller->show_window();
  }
}

void VLMPresenterUtility::present_after_delay(std::shared_ptr<VLMViewController> controller,
                                              std::shared_ptr<VLMViewController> parent, bool modal) {
  if (!controller) return;
  // The task owns both controllers, so they stay alive through the delay even if the caller drops
  // them.
  nova::DispatchQueue::main()->after(delay, [controller = std::move(controller), parent = std::move(parent), modal] {
    present(controller, parent, modal);
  });
}

// The completion runs before this returns, even when there was nothing to dismiss. For a window of
// its own, the manager's release comes later, as the closing is reported through the main queue.
void VLMPresenterUtility::dismiss(std::shared_ptr<VLMViewController> controller, std::function<void()> completion) {
  if (!controller) {
    if (completion) completion();
    return;
  }
  if (auto window_controller = manager()->showing(controller)) {
    // The modal run ends first (while its window is still open), then the window closes.
    if (window_controller->modal && nova::ui::ModalRun::current_window() == window_controller->window()) {
      nova::ui::ModalRun::stop();
    }
    window_controller->modal = false;
    window_controller->close();
  } else {
    // Logged for sheets as well, since they are looked up only after the presented windows.
    log_warn("dismiss missing controller " + controller->description());
    if (auto sheet = sheets()->showing(controller)) {
      sheet->close();
      // Let go at once: a sheet GTK destroyed with its parent never reports its closing.
      sheets()->window_controller_closed(sheet);
    }
  }
  if (completion) completion();
}

void VLMPresenterUtility::dismiss_after_delay(std::shared_ptr<VLMViewController> controller,
                                              std::function<void()> completion) {
  // A null controller is not turned away here: dismiss handles it after the delay and still runs
  // the completion.
  nova::DispatchQueue::main()->after(delay, [controller = std::move(controller), completion = std::move(completion)] {
    dismiss(controller, completion);
  });
}

void VLMPresenterUtility::show_alert(const std::string& message, const std::string& informative) {
  nova::ui::show_alert({.message = message, .detail = informative, .buttons = {"OK"}, .style = nova::ui::AlertStyle::warning},
                       nullptr);
}

void VLMPresenterUtility::show_alert_on_main(const std::string& message, const std::string& informative) {
  // The strings are copied into the task, so the caller's may be gone when the alert is shown.
  nova::DispatchQueue::main()->async([message, informative] { show_alert(message, informative); });
}

bool VLMPresenterUtility::open_link(const std::string& uri) {
  // The desktop's launcher has no way to open a link behind the application: the preference is
  // read, and the link opens the same way whatever it holds.
  (void)VLMPreferenceData::shared().get_integer("pref_open_link_in_bg");
  // GLib allocates the scheme, hence g_free. Text without a valid scheme gives null, which becomes
  // an empty name and is refused below.
  std::unique_ptr<char, decltype(&g_free)> scheme(g_uri_parse_scheme(uri.c_str()), &g_free);
  std::string name = scheme ? scheme.get() : "";
  // Schemes ignore case, so "MAILTO" is compared as "mailto"; the ASCII function gives the same
  // result in every locale.
  for (char& c : name) c = g_ascii_tolower(c);
  if (name == "http" || name == "https") return nova::ui::open_uri(uri);
  if (name == "mailto") return open_mailto(uri);
  // Other schemes, such as "file", are logged and never reach the launcher.
  log_warn("open_link refused " + uri);
  return false;
}

void VLMPresenterUtility::set_mailto_handler(MailtoHandler handler) {
  std::lock_guard lock(mailto_mutex);
  // An empty handler turns mail links off: open_mailto then logs a warning and returns false.
  mailto_handler = std::move(handler);
}

std::shared_ptr<VLMManageWindowControllerProtocol> VLMPresenterUtility::window_manager() { return manager(); }

std::vector<std::shared_ptr<VLMGenericWindowController>> VLMPresenterUtility::presented_window_controllers() {
  // Returns a copy in opening order, without the sheets; it keeps its controllers alive, and later
  // openings or closings do not change it.
  return manager()->open_;
}
