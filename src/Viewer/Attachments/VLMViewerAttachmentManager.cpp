/*
 * Ties the cancelling of the viewer's own queues to that of the download manager's, on a single
 * notice.
 */
#include "Viewer/Attachments/VLMViewerAttachmentManager.h"

VLMViewerAttachmentManager& VLMViewerAttachmentManager::shared() {
  // Never deleted, so the bare this held by the observer in start_observing stays valid until the
  // process ends.
  static VLMViewerAttachmentManager* instance = new VLMViewerAttachmentManager(VLMAttachmentManager::shared());
  return *instance;
}

VLMViewerAttachmentManager::VLMViewerAttachmentManager(VLMAttachmentManager& manager) : downloads(manager) {}

// Only operations are cancelled: the fetching flag and the image cache stay as they are.
void VLMViewerAttachmentManager::app_moved_to_background(const nova::Notification&) {
  downloads.attachment_queue.cancel_all_operations();
  attachment_show_queue.cancel_all_operations();
  attachment_thumb_queue.cancel_all_operations();
}

void VLMViewerAttachmentManager::start_observing(nova::NotificationCenter& center) {
  resign_active_ = center.add_observer(nova::application_will_resign_active_notification, nullptr,
                                       [this](const nova::Notification& notification) {
                                         app_moved_to_background(notification);
                                       });
}
