// The public IP address from the first source that gives one: the check page, else the IP
// echo service. The result is the check page's text, else the echo service's JSON object,
// else nothing; the sources' errors stay with them.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"

class VLMAllIpOperation : public VLMBaseOperation {
 public:
  void execute() override;
};
