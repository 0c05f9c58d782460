/*
 * Builds the step list for one folder from the request's flags, runs it, and puts the last step's
 * messages into the result object it was given. That object is shared with the operation that
 * started the chain, so the messages show up there as well. The listing step is kept in a member
 * so that its result can be found again among the finished children.
 */
#include "Sync/Refresh/VLMListSyncSingleFolderShadowOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Sync/Refresh/VLMFolderChainSteps.h"
#include "Sync/Refresh/VLMListMaxMinMessageDateFolderDataOperation.h"
#include "Sync/Refresh/VLMResyncFolderDataOperation.h"

#include <chrono>

void VLMListSyncSingleFolderShadowOperation::execute() {
  if (!refresh_info_result || !refresh_info_result->refresh_info) throw VLMError(data_error::missing_refresh_info);
  const std::shared_ptr<VLMRefreshInfo> request = refresh_info_result->refresh_info;
  const std::shared_ptr<VLMFolderShadow> shadow = request->refresh_info_folder;
  const VLMFolderChainSteps steps = VLMFolderChainSteps::current();

  VLMOperationList children;
  // Goes ahead of the dates step, which reads the folder's Gmail total to decide whether to clear
  // both bounds.
  if (!request->load_more) children.push_back(steps.counters(shadow));
  // Must precede the dates step; otherwise the bounds would be taken from messages that the reset
  // then takes off the folder.
  if (request->resync) {
    auto reset = std::make_shared<VLMResyncFolderDataOperation>();
    reset->folder_shadow = shadow;
    children.push_back(reset);
  }
  auto dates = std::make_shared<VLMListMaxMinMessageDateFolderDataOperation>();
  dates->folder_shadow = shadow;
  children.push_back(dates);
  if (request->search_info) {
    VLMSearchListingRequest listing;
    // The listing's 200 and 20 are fixed here and do not follow the limits carried by the request.
    listing.max_results = 200;
    listing.max_gmail_fetch_results = 20;
    listing.folder_shadow = shadow;
    listing.olderThanDate = request->older_than_date;
    listing.search_info = *request->search_info;
    listing.label_id = shadow ? shadow->gmail_label_id : std::string();
    listing.load_more = request->load_more;
    listing_step_ = steps.search_listing(listing);
  } else {
    listing_step_ = steps.thread_list_sync(shadow, request->load_more, request->resync);
  }
  children.push_back(listing_step_);

  const auto started = std::chrono::steady_clock::now();
  // The completion holds the operation weakly, so it does not keep it alive; if the operation is
  // gone, nothing is stored or finished.
  std::weak_ptr<VLMBaseOperation> weak = shared_operation();
  run_children_then(children, [weak, started, shadow](const VLMOperationList& done) {
    auto self = std::static_pointer_cast<VLMListSyncSingleFolderShadowOperation>(weak.lock());
    if (!self) return;
    self->refresh_info_result->messages = self->sync_messages(done);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ::log_verbose("VLMListSyncSingleFolderShadowOperation " + (shadow ? shadow->path : std::string()) + " " +
                  std::to_string(seconds));
    self->finish(self->refresh_info_result, std::nullopt);
  });
}

std::optional<VLMValueList> VLMListSyncSingleFolderShadowOperation::sync_messages(const VLMOperationList& children) const {
  for (const VLMOperationPtr& child : children) {
    // Matches by pointer, not by class or position, so the other steps' results are never taken
    // for messages.
    if (child != listing_step_) continue;
    const VLMValue result = child->result();
    if (const auto* messages = result.get<VLMValueList>()) return *messages;
    return std::nullopt;
  }
  return std::nullopt;
}
