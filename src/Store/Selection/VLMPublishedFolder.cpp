/*
 * Holds one folder reference behind a mutex, copied in and out under the lock.
 */
#include "Store/Selection/VLMPublishedFolder.h"

const std::shared_ptr<VLMPublishedFolder>& VLMPublishedFolder::shared() {
  // A local static is initialised once, even when threads make the first call together.
  static const std::shared_ptr<VLMPublishedFolder> published = std::make_shared<VLMPublishedFolder>();
  return published;
}

VLMShadowRef<VLMFolder> VLMPublishedFolder::folder() const {
  std::lock_guard lock(mutex_);
  return folder_;
}

void VLMPublishedFolder::set_folder(const VLMShadowRef<VLMFolder>& folder) {
  std::lock_guard lock(mutex_);
  folder_ = folder;
}
