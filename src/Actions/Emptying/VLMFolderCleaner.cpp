/*
 * Starts a deleting emptying of a folder through a special operation and reacts to its end. The
 * end always comes back through `clean_completed`, which asks for the folder's refresh and then
 * tells the observer. The mutex guards only the last folder and the observer, which calls may
 * touch from different threads.
 */
#include "Actions/Emptying/VLMFolderCleaner.h"

#include "Actions/Emptying/VLMSpecialOperation.h"
#include "Actions/Operations/VLMActionFolderRefreshTarget.h"

VLMFolderCleaner::VLMFolderCleaner(std::shared_ptr<VLMFolderRefreshProtocol> refresh) : refresh_(std::move(refresh)) {}

std::shared_ptr<VLMFolderRefreshProtocol> VLMFolderCleaner::refresh_target() const {
  if (refresh_) return refresh_;
  return VLMActionFolderRefreshTarget::shared();
}

std::shared_ptr<VLMSpecialOperation> VLMFolderCleaner::clean(const VLMShadowRef<VLMFolder>& folder) {
  {
    std::lock_guard lock(mutex_);
    clean_folderx_ = folder;
  }
  auto special = std::make_shared<VLMSpecialOperation>();
  // The special operation and its completion both hold the cleaner, so it must itself be owned by
  // a `shared_ptr` before `clean` is called.
  special->clean_label_delegatex = shared_from_this();
  special->clean_label(folder, true, [self = shared_from_this(), folder](const std::optional<VLMError>& error) {
    self->clean_completed(folder, error);
  });
  return special;
}

void VLMFolderCleaner::clean_completed(const VLMShadowRef<VLMFolder>& folder, const std::optional<VLMError>& error) {
  if (const std::shared_ptr<VLMFolderRefreshProtocol> target = refresh_target(); target && target->cycle_active())
    target->refresh_folder(folder);
  Completed observer;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock and called after its release, so an observer may call
    // `clean_folderx()` or replace itself without deadlocking.
    observer = observer_;
  }
  if (observer) observer(error);
}

VLMShadowRef<VLMFolder> VLMFolderCleaner::clean_folderx() const {
  std::lock_guard lock(mutex_);
  return clean_folderx_;
}

void VLMFolderCleaner::set_completed_observer(Completed observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}
