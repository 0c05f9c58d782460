// Where an action's own step asks for a further user command on threads (the open action asks
// for a mark-as-read so that Gmail learns of it). The action manager installs itself at start-up
// (a manager of a test may install itself instead); without one the request is logged
// ("command relay missing ") and dropped.
#pragma once

#include "Actions/Records/VLMRunActionInfo.h"

#include <functional>

namespace VLMActionCommandRelay {

using Runner = std::function<void(vlm_action_type type, const VLMRunActionInfo::Refs<VLMThread>& threads)>;

// Replaces the runner (an empty one removes it); any thread.
void install(Runner runner);
// Hands the command to the runner on the calling thread.
void run(vlm_action_type type, const VLMRunActionInfo::Refs<VLMThread>& threads);

}  // namespace VLMActionCommandRelay
