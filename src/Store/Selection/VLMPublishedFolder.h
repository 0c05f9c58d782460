// The folder the user has selected, as the account manager publishes it for other threads: the
// manager owns the selection on the main thread and sets this copy at every change; work on any
// thread (a transaction body, an action step) reads it. Both go through a lock.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <memory>
#include <mutex>

class VLMPublishedFolder {
 public:
  // The copy the process-wide account manager publishes.
  static const std::shared_ptr<VLMPublishedFolder>& shared();

  VLMShadowRef<VLMFolder> folder() const;
  void set_folder(const VLMShadowRef<VLMFolder>& folder);

 private:
  mutable std::mutex mutex_;
  VLMShadowRef<VLMFolder> folder_;
};
