#include "Accounts/Google/VLMThreadMessageModifyGmailOperation.h"

#include "Core/Errors/VLMErrorEnums.h"

namespace {

// An empty list of an identifier's own is left out of its call.
vlm_gmail_write::IdList present(const std::vector<std::string>& ids) {
  if (ids.empty()) return std::nullopt;
  return ids;
}

}  // namespace

nova::google::ServiceQuery VLMThreadMessageModifyGmailOperation::build_query() {
  if (vlm_gmail_write::count(folder_add_id) + vlm_gmail_write::count(folder_remove_id) == 0) {
    throw VLMError(action_error::missing_folderid);
  }
  return vlm_gmail_write::batch_for(message_mode, thread_id, message_id,
                                    [this](vlm_gmail_write::target kind, const std::string& id) {
                                      if (const auto own = id_labels.find(id); own != id_labels.end())
                                        return vlm_gmail_write::modify(kind, id, present(own->second.first),
                                                                       present(own->second.second));
                                      return vlm_gmail_write::modify(kind, id, folder_add_id, folder_remove_id);
                                    });
}
