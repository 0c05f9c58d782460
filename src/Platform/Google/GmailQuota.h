// Gmail's per-user quota: what each API method costs in quota units (the table Google
// publishes for the API), and the pacing that keeps one account's calls under a per-minute
// limit of such units (Gmail's own is 15,000 a minute, 250 a second).
#pragma once

#include "Platform/Google/GoogleTypes.h"
#include "Platform/Google/QuotaPacer.h"

namespace nova::google {

inline constexpr int kGmailUnitsPerMinute = 15'000;

// The units the query spends: 0 for a path outside the Gmail API (/gmail/v1/users/… and its
// upload form); a Gmail method the table lacks counts as 5, the most common cost.
int gmail_quota_units(const Query& query);

// Calls paced at nine tenths of the limit, with a burst of a fifteenth of it (one batch of a
// hundred threads.get at Gmail's rate): no minute then spends more than about 97% of the limit.
// A limit of 0 or less paces nothing.
QuotaPacing gmail_quota_pacing(int units_per_minute);

}  // namespace nova::google
