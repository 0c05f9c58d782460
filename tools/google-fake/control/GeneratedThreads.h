// Synthetic mail for paging tests and benchmarks:
//   POST /_fake/accounts/{email}/generate {"threads", "messages_per_thread", "labels",
//                                          "span_seconds", "seed", "body_bytes"}
// adds `threads` threads of `messages_per_thread` messages each (default 1), every message with
// the label ids `labels` (default ["INBOX"]), a short text body, one sender and two recipients.
// Internal dates lie in the `span_seconds` (default 86400) before now, drawn from `seed`
// (default 1), so the same seed gives the same mail at the same moment. With `body_bytes`
// [least, most], each body goes on with words to a size drawn from that range. Answers
// {"threads": [{"id", "messages": [ids, oldest first]}]} in the order the threads were made.
#pragma once

#include "core/Router.h"

namespace nova::google_fake {

struct FakeState;

void add_generate_route(Router& router, FakeState& state);

}  // namespace nova::google_fake
