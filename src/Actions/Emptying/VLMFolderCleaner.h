// The message list's emptying of the folder it shows (the empty-folder bar's button): every
// message of the folder is deleted on Gmail and in the store, without an action record; when
// that ends (well or not) the folder alone is refreshed while the refresh cycle runs. Each call
// runs its own emptying, so two calls empty side by side.
#pragma once

#include "Actions/Emptying/VLMCleanLabelProtocols.h"
#include "Accounts/Manager/VLMFolderRefreshProtocol.h"
#include "Core/Errors/VLMError.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class VLMSpecialOperation;

class VLMFolderCleaner : public VLMSpecialOperationProtocol, public std::enable_shared_from_this<VLMFolderCleaner> {
 public:
  using Completed = std::function<void(const std::optional<VLMError>&)>;

  // `refresh`: the refresh cycle (null: the one the actions' folder refreshes go to).
  explicit VLMFolderCleaner(std::shared_ptr<VLMFolderRefreshProtocol> refresh = nullptr);

  // Starts emptying the folder; returns at once with the special operation that runs it.
  std::shared_ptr<VLMSpecialOperation> clean(const VLMShadowRef<VLMFolder>& folder);
  // The end of one emptying: the error is not looked at; the folder is refreshed while the cycle
  // runs. Then the observer, when set, gets the error.
  void clean_completed(const VLMShadowRef<VLMFolder>& folder, const std::optional<VLMError>& error);

  // The folder last asked to be emptied.
  VLMShadowRef<VLMFolder> clean_folderx() const;
  // Told the outcome of each emptying after the refresh was asked for (tests, progress).
  void set_completed_observer(Completed observer);

 private:
  std::shared_ptr<VLMFolderRefreshProtocol> refresh_target() const;

  const std::shared_ptr<VLMFolderRefreshProtocol> refresh_;
  mutable std::mutex mutex_;
  VLMShadowRef<VLMFolder> clean_folderx_;
  Completed observer_;
};
