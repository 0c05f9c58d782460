// A mailto link opened from a mail page or the composer: a new message to the link's
// recipients with its subject, through the action manager's compose_custom command.
#pragma once

#include "Actions/Manager/VLMActionCommand.h"
#include "Toolkit/Helpers/VLMMailtoLink.h"

#include <functional>

namespace VLMMailtoActivation {

using Runner = std::function<void(VLMActionCommand)>;

// The compose_custom command for the link: its to, cc and bcc, and its subject when it has one.
VLMActionCommand command_for(const VLMMailtoLink& link);

// Makes the presenter hand every mailto link it opens to `run` (empty: the shared action
// manager's run_action).
void install(Runner run = {});

}  // namespace VLMMailtoActivation
