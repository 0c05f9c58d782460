// Snapshots of real folders, as the unrolling steps hand them to the steps that talk to Gmail.
#pragma once

#include "Store/Shadows/VLMFolderShadow.h"

#include <memory>
#include <vector>

using VLMFolderShadowList = std::vector<std::shared_ptr<VLMFolderShadow>>;
