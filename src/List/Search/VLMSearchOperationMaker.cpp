/*
 * Wraps a search in a new operation; a null search is accepted here and throws at execute.
 */
#include "List/Search/VLMSearchOperationMaker.h"

#include "List/Search/VLMSearchOperation.h"

VLMOperationPtr VLMSearchOperationMaker::make_search_operation(const std::shared_ptr<VLMSearchInfo>& search_info) {
  auto operation = std::make_shared<VLMSearchOperation>();
  operation->search_info = search_info;
  return operation;
}
