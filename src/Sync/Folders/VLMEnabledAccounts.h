// The enabled accounts, as every fan-out over accounts takes them: not the unified account, not
// aliases, enabled, in ascending `order`. Inside the caller's transaction.
#pragma once

#include "Platform/Data/Transaction.h"
#include "Store/Entities/VLMEntities.h"

#include <vector>

std::vector<VLMAccount> vlm_enabled_accounts(nova::data::Transaction& transaction);
