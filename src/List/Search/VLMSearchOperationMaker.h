// The action manager's maker of server searches: a VLMSearchOperation for the search.
#pragma once

#include "Actions/Manager/VLMActionManagerSeams.h"

class VLMSearchOperationMaker : public VLMSearchOperationFactory {
 public:
  VLMOperationPtr make_search_operation(const std::shared_ptr<VLMSearchInfo>& search_info) override;
};
