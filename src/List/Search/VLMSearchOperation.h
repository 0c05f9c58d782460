// One server search: saves the searched text, then refreshes the search's folder with the
// search attached (the refresh lists Gmail with the search's query and tags what it stores),
// the two as a chain on the operation's sub-queue. Finishes with no result and the chain's
// error; without a search data_error::missing_search_info, without its folder
// data_error::missing_folder (nothing saved, nothing refreshed).
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Queries/VLMSearchInfo.h"

#include <memory>

class VLMSearchOperation : public VLMBaseOperation {
 public:
  std::shared_ptr<const VLMSearchInfo> search_info;

  void execute() override;

  // The two steps of the chain, in order: the saved search, then the refresh of the search's
  // folder carrying the search. Each keeps the default chain flags, so a failing save cancels
  // the refresh.
  virtual VLMOperationList make_steps();
};
