// The Gmail API v1 methods for the user "me" (or the account's own address), one function per
// resource, each adding its methods to the router.
#pragma once

#include "core/Router.h"

namespace nova::google_fake {

struct FakeState;

void add_gmail_profile_routes(Router& router, FakeState& state);  // getProfile, settings.sendAs
void add_gmail_label_routes(Router& router, FakeState& state);    // labels
void add_gmail_message_routes(Router& router, FakeState& state);  // messages, attachments
void add_gmail_thread_routes(Router& router, FakeState& state);   // threads
void add_gmail_draft_routes(Router& router, FakeState& state);    // drafts

}  // namespace nova::google_fake
