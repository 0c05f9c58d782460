// The viewer's side of the one attachment manager: the two further queues (show and thumbnail,
// one operation each), the image cache and the fetching flag that the viewer's attachment work
// keeps beside the manager's download queue, and the cancel of all three queues when the
// application goes to the background (it follows the application's resign-active notice from
// start_observing on). The downloads themselves stay VLMAttachmentManager::shared()'s.
#pragma once

#include "Core/Caches/VLMCache.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Sync/Attachments/VLMAttachmentManager.h"

#include <memory>
#include <string>

namespace Gdk {
class Texture;
}

class VLMViewerAttachmentManager {
 public:
  static VLMViewerAttachmentManager& shared();
  // Over another download manager (tests).
  explicit VLMViewerAttachmentManager(VLMAttachmentManager& downloads);

  VLMAttachmentManager& downloads;
  bool fetching = false;
  nova::OperationQueue attachment_show_queue{"attachment_show_queue", 1};
  nova::OperationQueue attachment_thumb_queue{"attachment_thumb_queue", 1};
  // Pictures of attachments by zguid; none until a user of the cache makes it.
  std::unique_ptr<VLMCache<std::string, std::shared_ptr<Gdk::Texture>>> attachment_cache_image;

  // Cancels every operation of the download queue and of the two queues above.
  void app_moved_to_background(const nova::Notification&);
  // From now on the application's resign-active notice of `center` runs app_moved_to_background.
  void start_observing(nova::NotificationCenter& center);

 private:
  nova::ObserverToken resign_active_;
};
