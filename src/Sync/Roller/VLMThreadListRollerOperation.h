// A roller whose pages list threads: the next page token and the count come from a page child's
// users.threads.list answer (a VLMGmailThreadList), the count being the threads it returned.
#pragma once

#include "Sync/Roller/VLMListRollerOperation.h"

class VLMThreadListRollerOperation : public VLMListRollerOperation {
 public:
  std::optional<std::string> next_page_token(const VLMValue& result) override;
  std::optional<std::size_t> page_count(const VLMValue& result) override;
};
