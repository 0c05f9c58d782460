// The emptying of one folder on the folder cleaner's road: the folder unrolled into the real
// folders it stands for, then each emptied (VLMCleanLabelFromMessagesMutlipleConnOperation),
// deleting every message with `delete`, else taking the label off them. It counts the Gmail
// thread totals of the labels read and the messages handled by finished passes.
#pragma once

#include "Actions/Emptying/VLMCleanLabelProtocols.h"
#include "Core/Operations/VLMOperation.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <atomic>
#include <cstdint>
#include <memory>

class VLMCleanLabelFromMessagesOperation : public VLMBaseOperation,
                                           public VLMCleanLabelFromMessagesMutlipleConnOperationProtocol {
 public:
  VLMShadowRef<VLMFolder> folder;
  // The special operation that queued it; may be absent.
  std::weak_ptr<VLMCleanLabelFromMessagesOperationProtocol> clean_label_delegatex;
  std::atomic<std::uint64_t> folder_thread_count{0};
  std::atomic<std::uint64_t> folder_thread_patrial_count{0};
  bool delete_ = false;

  void execute() override;

  void add_folder_thread_count(std::uint64_t count) override { folder_thread_count += count; }
  void add_folder_thread_patrial_count(std::uint64_t count) override { folder_thread_patrial_count += count; }
};

// The chain both roads share: [unroll `folder`; empty every folder of it].
VLMOperationList vlm_clean_label_chain(const VLMShadowRef<VLMFolder>& folder, bool delete_messages,
                                       std::weak_ptr<VLMCleanLabelFromMessagesMutlipleConnOperationProtocol> delegate);
