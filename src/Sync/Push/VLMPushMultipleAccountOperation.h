// The push pass over every account, queued on the refresh cycle's refresh_push_queue after each
// answer to the remote-notification registration: the enabled Gmail accounts (no alias, not the
// unified account), then one VLMPushAccountOperation per account, one after the other. Finishes
// with no result.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"

#include <string>

class VLMPushMultipleAccountOperation : public VLMBaseOperation {
 public:
  std::string folder_id = "INBOX";

  void execute() override;
};
