/*
 * Serves the search helper from process-wide objects: the selected folder is read from the shared
 * account manager, and searches and clean-ups are handed with their completions to the shared
 * action manager. Each call looks its manager up again, so the object holds no state.
 */
#include "List/Search/VLMSearchHelperServices.h"

#include "Accounts/Manager/VLMAccountManager.h"

namespace {

class VLMSearchHelperDefaultServices : public VLMSearchHelperServices {
 public:
  VLMShadowRef<VLMFolder> selected_folder() override { return VLMAccountManager::shared()->my_selected_folder; }
  void search(const std::shared_ptr<VLMSearchInfo>& search_info, VLMActionManager::SearchCompletion completion) override {
    VLMActionManager::shared().search(search_info, std::move(completion));
  }
  void clean_search(std::int64_t search_index, bool wipe_all, VLMActionManager::CleanCompletion completion) override {
    VLMActionManager::shared().clean_search(search_index, wipe_all, std::move(completion));
  }
};

}  // namespace

std::shared_ptr<VLMSearchHelperServices> VLMSearchHelperServices::make_default() {
  return std::make_shared<VLMSearchHelperDefaultServices>();
}
