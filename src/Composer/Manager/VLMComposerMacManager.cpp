/*
 * Turns a compose request into an open window in steps: one launch_composer queues the making of
 * the draft, the other takes the finished operation and reads its draft or shows its error, and
 * open_composer moves to the main queue to build the window. The set composers_, filled by
 * window_controller_opened and emptied by window_controller_closed, is what the search for a
 * draft's window and the list of composers go through.
 */
#include "Composer/Manager/VLMComposerMacManager.h"

#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Send/VLMComposerFetchAttachmentsViewController.h"
#include "Drafts/Save/VLMDraftCreateDataOperation.h"
#include "Composer/Window/VLMComposerWindowController.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"

#include <gtkmm/window.h>

// The manager has to live in a shared_ptr: launch_composer and open_composer take
// weak_from_this(), which is empty for an object made any other way, and their later steps would
// then do nothing.
std::shared_ptr<VLMComposerMacManager> VLMComposerMacManager::shared() {
  static const std::shared_ptr<VLMComposerMacManager> manager = std::make_shared<VLMComposerMacManager>();
  return manager;
}

void VLMComposerMacManager::install() { VLMComposerLauncher::install(shared()); }

VLMComposerMacManager::VLMComposerMacManager() : composer_queue("composer_queue", 1) {}

void VLMComposerMacManager::launch_composer(const VLMComposerInfo& info) {
  auto operation = std::make_shared<VLMDraftCreateDataOperation>();
  operation->composer_info = info;
  std::weak_ptr<VLMComposerMacManager> weak = weak_from_this();
  // Set before the operation is queued, since it may finish as soon as it is added. The weak
  // pointer keeps a waiting operation from prolonging the manager's life.
  operation->set_complete_block([weak](VLMBaseOperation& done) {
    if (auto manager = weak.lock()) manager->launch_composer(done);
  });
  composer_queue.add_operation(operation);
}

// The error is looked at first. A result that holds no draft reference also ends in an error
// shown, missing_draft, so a launch that fails here does not end silently.
void VLMComposerMacManager::launch_composer(VLMBaseOperation& operation) {
  if (const std::optional<VLMError> error = operation.error()) {
    log_error("launch_composer " + error->text());
    show_error(*error);
    return;
  }
  const VLMValue result = operation.result();
  if (const auto* draft = result.get<VLMShadowRef<VLMLocalMessage>>()) {
    // The completion gets only the base type; for another kind of operation, or one without
    // parameters, the list of missing attachments is empty.
    const auto* create = dynamic_cast<const VLMDraftCreateDataOperation*>(&operation);
    open_composer(draft->id(), create && create->composer_info ? create->composer_info->missing_attachments
                                                               : std::vector<std::string>());
    return;
  }
  log_error("launch_composer missing draft");
  show_error(VLMError(draft_error::missing_draft));
}

void VLMComposerMacManager::open_composer(nova::data::ObjectId draft, std::vector<std::string> missing_attachments) {
  std::weak_ptr<VLMComposerMacManager> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak, draft, missing = std::move(missing_attachments)] {
    const auto manager = weak.lock();
    if (!manager) return;
    const auto controller = VLMGenericWindowController::create_window<VLMComposerWindowController>(
        manager, composer_frame_key, nullptr, nullptr);
    const auto composer = controller->composer_view_controller();
    // The draft is handed over before the window shows, and the alert comes last because it lies
    // over the shown window.
    if (composer) composer->create_composer_message(draft);
    controller->show_window();
    if (composer) composer->alert_missing_attachments(missing);
  });
}

VLMComposerLauncher::View VLMComposerMacManager::show_fetching_view() {
  auto fetching = std::make_shared<VLMComposerFetchAttachmentsViewController>();
  VLMPresenterUtility::present_after_delay(fetching, nullptr, false);
  return std::static_pointer_cast<VLMViewController>(fetching);
}

// The view is cast without a check, so it must be one that show_fetching_view returned. Without a
// view there is nothing to dismiss, and the continuation runs at once, before this returns.
void VLMComposerMacManager::delay_then_continue(const View& view, std::function<void()> continuation) {
  auto controller = std::static_pointer_cast<VLMViewController>(view);
  if (!controller) {
    if (continuation) continuation();
    return;
  }
  VLMPresenterUtility::dismiss_after_delay(controller, std::move(continuation));
}

// The first composer whose draft has this zguid decides the answer, even when its controller has
// no window: that gives without_window, and the search stops there.
VLMComposerLauncher::draft_shown VLMComposerMacManager::bring_forward_composer_of(const std::string& zguid) {
  for (const auto& controller : composers_) {
    const auto composer = std::dynamic_pointer_cast<VLMComposerWindowController>(controller);
    const auto content = composer ? composer->composer_view_controller() : nullptr;
    if (!content || content->draft_zguid() != zguid) continue;
    Gtk::Window* window = controller->window();
    if (!window) return draft_shown::without_window;
    window->present();
    return draft_shown::brought_forward;
  }
  return draft_shown::none;
}

int VLMComposerMacManager::pending_composer_saves() const { return VLMComposerViewController::pending_saves(); }

void VLMComposerMacManager::window_controller_opened(const std::shared_ptr<VLMGenericWindowController>& controller) {
  composers_.insert(controller);
}

// Drops the manager's hold on the controller; one that is not in the set changes nothing.
void VLMComposerMacManager::window_controller_closed(const std::shared_ptr<VLMGenericWindowController>& controller) {
  composers_.erase(controller);
}

std::vector<std::shared_ptr<VLMComposerViewController>> VLMComposerMacManager::composer_view_controllers() const {
  std::vector<std::shared_ptr<VLMComposerViewController>> found;
  for (const auto& controller : composers_) {
    // A controller whose content is of another type, or absent, is left out, so the list can be
    // shorter than composers_.
    if (auto content = std::dynamic_pointer_cast<VLMComposerViewController>(controller->content_view_controller()))
      found.push_back(std::move(content));
  }
  return found;
}
