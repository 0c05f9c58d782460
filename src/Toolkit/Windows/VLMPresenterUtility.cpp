#include "Toolkit/Windows/VLMPresenterUtility.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UI/ModalRun.h"
#include "Platform/UI/Sheet.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"

#include <gtkmm/window.h>

#include <algorithm>

namespace {

class PresenterWindowManager final : public VLMManageWindowControllerProtocol {
 public:
  void window_controller_opened(const std::shared_ptr<VLMGenericWindowController>& controller) override {
    if (std::find(open_.begin(), open_.end(), controller) == open_.end()) open_.push_back(controller);
  }
  void window_controller_closed(const std::shared_ptr<VLMGenericWindowController>& controller) override {
    open_.erase(std::remove(open_.begin(), open_.end(), controller), open_.end());
  }
  std::vector<std::shared_ptr<VLMGenericWindowController>> open_;
};

std::shared_ptr<PresenterWindowManager> manager() {
  static auto shared = std::make_shared<PresenterWindowManager>();
  return shared;
}

void present_now(const std::shared_ptr<VLMViewController>& controller, const std::shared_ptr<VLMViewController>& parent,
                 bool modal) {
  auto generator = std::dynamic_pointer_cast<VLMWindowGeneratorProtocol>(controller);
  Gtk::Window* parent_window = parent ? parent->window() : nullptr;
  auto window_controller =
      VLMGenericWindowController::create_window(manager(), "", controller, parent_window ? nullptr : generator);
  window_controller->set_content_view_controller(controller);
  Gtk::Window* window = window_controller->window();
  if (parent_window) {
    nova::ui::present_as_sheet(*window, *parent_window);
  } else if (modal) {
    nova::ui::ModalRun::begin(*window);
  } else {
    window_controller->show_window();
  }
}

}  // namespace

void VLMPresenterUtility::present_after_delay(std::shared_ptr<VLMViewController> controller,
                                              std::shared_ptr<VLMViewController> parent, bool modal) {
  if (!controller) return;
  nova::DispatchQueue::main()->after(delay, [controller = std::move(controller), parent = std::move(parent), modal] {
    present_now(controller, parent, modal);
  });
}

std::shared_ptr<VLMManageWindowControllerProtocol> VLMPresenterUtility::window_manager() { return manager(); }

std::vector<std::shared_ptr<VLMGenericWindowController>> VLMPresenterUtility::presented_window_controllers() {
  return manager()->open_;
}
