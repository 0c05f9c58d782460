// The accounts of the push pass: shadows of the enabled Gmail accounts that are not aliases, by
// `order` (the unified account is never one of them).
#pragma once

#include "Accounts/Unified/VLMGmailAccountsShadowDataOperation.h"

class VLMPushAccountsDataOperation : public VLMGmailAccountsShadowDataOperation {};
