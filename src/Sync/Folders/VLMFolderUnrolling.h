// What both unrolling operations share: the folder of a raw type of every enabled account that
// has one, as snapshots in account order. Inside the caller's transaction; a folder that cannot
// be snapshot throws the snapshot's error.
#pragma once

#include "Platform/Data/Transaction.h"
#include "Sync/Folders/VLMFolderShadowList.h"

#include <cstdint>

VLMFolderShadowList vlm_enabled_folders_of_type(std::int16_t type, nova::data::Transaction& transaction);
