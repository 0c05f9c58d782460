// The downloads of a list of attachments, strictly one after the other, each one running
// whatever became of the one before (the single downloads neither stop the chain nor pass
// their own errors up). The list is `attach_multiple_shadow`, else the previous operation's
// list of snapshots; none or an empty one finishes at once with an empty list.
//
// Result: the new snapshots of the attachments downloaded. A failed request inside a single
// download still reaches this operation (the error propagation of every chain), which then
// finishes with the last such error and no list; the attachments that did download keep their
// files and flags.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Shadows/VLMAttachmentShadow.h"

#include <memory>
#include <optional>
#include <vector>

class VLMAttachmentMultipleOperation : public VLMOperation<VLMValueList> {
 public:
  std::optional<std::vector<std::shared_ptr<VLMAttachmentShadow>>> attach_multiple_shadow;

  void execute() override;
};
