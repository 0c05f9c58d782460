// The steps that follow every change of the set of accounts (a removal, an enabling): the
// unified account's visibility and the selection check (both run whatever came before and keep
// their errors), then the renumbering of the accounts (skipped when the check failed).
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <memory>

VLMOperationList vlm_account_follow_up_steps(const std::shared_ptr<VLMAccountManagerProtocol>& manager);
