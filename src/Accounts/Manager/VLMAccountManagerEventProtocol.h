// What the account manager tells its listeners after every change of the selection.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <cstdint>
#include <vector>

using VLMAccountRef = VLMShadowRef<VLMAccount>;
using VLMFolderRef = VLMShadowRef<VLMFolder>;
using VLMThreadRef = VLMShadowRef<VLMThread>;
using VLMThreadRefs = std::vector<VLMThreadRef>;

// The kind of a selection change.
enum class account_manager_change : std::uint8_t { account = 0, folder = 1, threads = 2 };

class VLMAccountManagerEventProtocol {
 public:
  virtual ~VLMAccountManagerEventProtocol() = default;
  // The selection as it is when the event is sent. `reveal` asks the message list to select the
  // row of the first selected thread in the folder it shows.
  virtual void account_manager_did_change(const VLMAccountRef& account, const VLMFolderRef& folder,
                                          const VLMThreadRefs& threads, account_manager_change kind, bool reveal) = 0;
};
