// The start-up refresh of the aliases of every enabled Gmail account (not aliases, not the
// unified account), in account order: the accounts' shadows, then a
// VLMMultipleAliasListOperation over them. Finishes with no result.
#pragma once

#include "Core/Operations/VLMOperation.h"

class VLMAllAliasesListOperation : public VLMOperation<void> {
 public:
  void execute() override;
};
