// The start-up reset of what the last run left unfinished, in one transaction and in this order
// (a step that throws ends the body, and the later steps do not run):
//   reset_pending_actions   at most `limit` records left created, running or retryng, the
//                           oldest change first, become failed; one that no retry round will
//                           take up (the run chain's final-failure rule) is also set not to run
//                           and its threads' rows are recomputed, so they show again;
//   release_editing_drafts  local drafts left in editing are released;
//   purge_deleted_drafts    local drafts marked deleted are purged unless an action holds them;
//   resend_offline_drafts   every local draft that is not deleted and that Gmail lacks as last
//                           saved (not online, or online with its newest upload record not
//                           done: a quit that could not wait for the upload leaves it so) is
//                           handed to `resend` with include_attachments and delete_local 1 (a
//                           draft that yields no draft info is logged "cannot resend local
//                           draft " and skipped).
// Released and purged drafts go through the message upkeep, so their threads' flags follow.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <functional>
#include <memory>

class VLMResetPendingActionDataOperation : public VLMDataOperation<void> {
 public:
  using Resend = std::function<void(const std::shared_ptr<VLMLocalMessageInfo>& draft_info)>;

  std::int64_t limit = 100;
  // Queues the upload of a draft again (the action manager's update_draft command); called
  // inside the transaction, so it must only queue.
  Resend resend;

  void transaction_body(nova::data::Transaction& transaction) override;

  virtual void reset_pending_actions(nova::data::Transaction& transaction);
  virtual void release_editing_drafts(nova::data::Transaction& transaction);
  virtual void purge_deleted_drafts(nova::data::Transaction& transaction);
  virtual void resend_offline_drafts(nova::data::Transaction& transaction);
};
