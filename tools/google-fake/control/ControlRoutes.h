// The test controls, under /_fake/ (a path no Google API uses):
//   POST   /_fake/reset                      back to the seed last loaded; tokens, faults, quota,
//                                            request log and consent setting cleared
//   POST   /_fake/seed {"dir"}               load another seed folder (and reset)
//   GET    /_fake/accounts                   the accounts with their user ids and history ids
//   POST   /_fake/accounts/{email}/messages  deliver a message: {"raw": RFC 822 text | "raw_base64",
//                                            "labelIds", "internalDate", "threadId"}
//   POST   /_fake/accounts/{email}/generate  synthetic threads (GeneratedThreads.h)
//   POST   /_fake/tokens {"account", "expires_in", "scope", "client_id"}   tokens without sign-in
//   POST   /_fake/tokens/expire {"account"} | {"access_token"}
//   POST   /_fake/tokens/revoke {"account"}  access and refresh tokens invalid
//   GET|POST|DELETE /_fake/faults, DELETE /_fake/faults/{id}
//   GET|PUT|DELETE  /_fake/quota {"account", "units_per_minute", "window_seconds", "status"}
//   POST   /_fake/quota/elapse {"seconds"}   what each user spent moves that far into the past
//   GET|DELETE      /_fake/requests[?since=SEQ]
//   PUT|DELETE      /_fake/consent {"approve_as": email} | {"deny": true}
#pragma once

#include "core/Router.h"

namespace nova::google_fake {

struct FakeState;

void add_control_routes(Router& router, FakeState& state);
// Reloads the current seed and clears tokens, faults, quota, request log and consent.
void reset_state(FakeState& state);
// Clears tokens, faults, quota, request log and consent, keeping the accounts.
void clear_controls(FakeState& state);

}  // namespace nova::google_fake
