// The folders an ordinary refresh is running for, process-wide ("refreshing_folders"): key the
// folder's cache key (its path, one blank, its account's mail), value the time the key was
// stored. Read and written only through its queue.
#pragma once

#include "Core/Concurrency/VLMTSDictionary.h"
#include "Platform/Data/Value.h"
#include "Store/Shadows/VLMFolderShadow.h"

#include <string>

using VLMRefreshingFolders = VLMTSDictionary<std::string, nova::data::Date>;

// Created on first use.
VLMRefreshingFolders& vlm_refreshing_folders();

// The folder's key in the map.
std::string vlm_folder_cache_key(const VLMFolderShadow& folder);
