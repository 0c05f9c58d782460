// Contact rows as operation results: a VLMValueList of VLMContactShadow snapshots, so that a
// chain collecting with all_flat splices the lists of its steps into one.
#pragma once

#include "Core/Operations/VLMValue.h"
#include "Store/Shadows/VLMContactShadow.h"

#include <memory>
#include <optional>
#include <vector>

using VLMContactShadowList = std::vector<std::shared_ptr<VLMContactShadow>>;

// Snapshots of the rows, in order (inside the transaction that holds them).
VLMValueList vlm_contact_results(const std::vector<VLMContact>& contacts);
// The result as contacts: nothing when it is absent, not a list, or a list that holds anything
// but contact snapshots.
std::optional<VLMContactShadowList> vlm_contact_list(const VLMValue& result);
