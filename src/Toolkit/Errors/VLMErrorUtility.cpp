/*
 * Queues one warning alert and picks its parent window only when the block runs: the controller's
 * window first, then the given one, then none.
 */
#include "Toolkit/Errors/VLMErrorUtility.h"

#include "Core/Config/VLMAppDisplayTitle.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/WeakWindow.h"
#include "Toolkit/Controllers/VLMViewController.h"

void VLMErrorUtility::present_error(const VLMError& error, const std::shared_ptr<VLMViewController>& controller,
                                    Gtk::Window* window) {
  // The block copies the error but holds the controller and the window weakly, so a pending alert
  // keeps neither alive and either may be gone by then.
  std::weak_ptr<VLMViewController> weak_controller = controller;
  nova::ui::WeakWindow weak_window(window);
  nova::DispatchQueue::main()->async([error, weak_controller, weak_window] {
    nova::ui::AlertContent alert;
    alert.message = app_display_title;
    alert.detail = error.localized_description();
    alert.style = nova::ui::AlertStyle::warning;
    Gtk::Window* parent = nullptr;
    if (auto controller = weak_controller.lock(); controller && controller->is_view_loaded()) {
      parent = controller->window();
    }
    if (!parent) parent = weak_window.get();
    nova::ui::show_alert(alert, parent);
  });
}
