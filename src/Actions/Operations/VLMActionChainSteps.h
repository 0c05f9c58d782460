// The steps the action chains of this folder share: the Gmail write step on the record's
// threads (or messages) with its account, the closing store step in the same mode, and the
// closing counters refresh that runs whatever happened before it.
#pragma once

#include "Actions/Operations/VLMActionGmailTargets.h"
#include "Actions/Operations/VLMActionRefreshFolderLaunchDataOperation.h"
#include "Actions/Run/VLMActionGenericCompleteDataOperation.h"
#include "Core/Operations/VLMIndependentStep.h"

#include <memory>
#include <utility>

template <class GmailStep, class StoreStep>
std::pair<std::shared_ptr<GmailStep>, std::shared_ptr<StoreStep>> vlm_action_gmail_and_store_steps(
    const std::shared_ptr<VLMActionShadow>& shadow) {
  const VLMActionGmailTargets targets = VLMActionGmailTargets::of(*shadow);
  auto gmail = std::make_shared<GmailStep>();
  gmail->account_shadow = shadow->account_shadow;
  targets.apply_to(*gmail);
  auto store = VLMActionGenericCompleteDataOperation::make<StoreStep>();
  store->action_shadow = shadow;
  store->message_mode = targets.message_mode;
  return {gmail, store};
}

inline std::shared_ptr<VLMActionRefreshFolderLaunchDataOperation> vlm_action_counters_step(
    const std::shared_ptr<VLMActionShadow>& shadow, std::vector<std::string> label_ids) {
  auto counters = std::make_shared<VLMActionRefreshFolderLaunchDataOperation>();
  counters->refresh_only_info = true;
  counters->account_shadow = shadow->account_shadow;
  counters->folder_id = std::move(label_ids);
  vlm_make_independent_step(*counters);
  return counters;
}
