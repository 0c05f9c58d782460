// What the search helper asks of the rest of the program: the folder selected now, and the
// action manager's server search and clean-up. The default serves them from the account
// manager and the process-wide action manager; tests give their own.
#pragma once

#include "Actions/Manager/VLMActionManager.h"
#include "Store/Queries/VLMSearchInfo.h"

#include <cstdint>
#include <memory>

class VLMSearchHelperServices {
 public:
  virtual ~VLMSearchHelperServices() = default;
  virtual VLMShadowRef<VLMFolder> selected_folder() = 0;
  virtual void search(const std::shared_ptr<VLMSearchInfo>& search_info, VLMActionManager::SearchCompletion completion) = 0;
  virtual void clean_search(std::int64_t search_index, bool wipe_all, VLMActionManager::CleanCompletion completion) = 0;

  static std::shared_ptr<VLMSearchHelperServices> make_default();
};
