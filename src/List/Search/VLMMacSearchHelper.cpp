#include "List/Search/VLMMacSearchHelper.h"

#include "Contacts/Records/VLMContactText.h"
#include "Core/Logging/VLMLog.h"
#include "List/Search/VLMSearchUtility.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace {

const char* flag_text(bool flag) { return flag ? "true" : "false"; }

}  // namespace

VLMMacSearchHelper::VLMMacSearchHelper(std::shared_ptr<VLMSearchHelperServices> services)
    : services_(std::move(services)) {}

std::shared_ptr<VLMSearchInfo> VLMMacSearchHelper::make_search_info(const std::optional<std::string>& text) const {
  auto info = std::make_shared<VLMSearchInfo>();
  info->search_string = VLMSearchUtility::normalize_search_text(text.value_or(std::string()));
  info->suggestion_search_string = std::nullopt;
  info->search_index = 1;
  info->list_thread = true;
  info->suggestion = false;
  info->max_result = 50;
  info->folder = services_->selected_folder();
  return info;
}

void VLMMacSearchHelper::update_search_info(const std::string& text, bool suggestion) {
  if (!current_search_info) {
    ::log_warn("missing current_search_info");
    return;
  }
  const std::string trimmed = vlm_trim_white_space(text);
  ::log_verbose("update_search_info " + trimmed);
  if (current_search_info->search_string == trimmed && current_search_info->suggestion == suggestion) return;

  clean_search(current_search_info->search_index, false);

  auto next = make_search_info(trimmed);
  next->search_index = current_search_info->search_index + 1;
  if (suggestion) {
    next->max_result = 20;
    next->suggestion = true;
    next->suggestion_search_string = "subject:" + trimmed;
  }
  current_search_info = next;
  ::log_verbose("search_index  " + std::to_string(next->search_index));
  ::log_verbose("search_string " + next->search_string.value_or(std::string()));

  notify_search_info_changed();

  if (trimmed.empty()) {
    notify_search_finished(next);
    return;
  }
  std::weak_ptr<VLMMacSearchHelper*> weak = self_;
  services_->search(next, [weak, next](const std::optional<VLMError>& error) {
    search_completed(error);
    // The answer may come on the search's own thread; the listeners live on the main thread.
    nova::DispatchQueue::main()->async([weak, next] {
      if (auto helper = weak.lock()) (*helper)->notify_search_finished(next);
    });
  });
}

void VLMMacSearchHelper::notify_search_finished(const VLMSearchInfoRef& search_info) {
  search_multi_delegate.invoke(
      [&](VLMSearchHelperEventProtocol& listener) { listener.search_helper_did_finish_search(search_info); });
}

void VLMMacSearchHelper::clean_search(std::int64_t search_index, bool wipe_all) {
  ::log_verbose("start clean_search " + std::to_string(search_index) + " wipe_all " + flag_text(wipe_all));
  services_->clean_search(search_index, wipe_all,
                          [search_index, wipe_all](std::optional<std::int64_t> count, const std::optional<VLMError>& error) {
                            clean_search_completed(count, error, search_index, wipe_all);
                          });
}

void VLMMacSearchHelper::notify_search_info_changed() {
  const VLMSearchInfoRef info = current_search_info;
  search_multi_delegate.invoke(
      [&](VLMSearchHelperEventProtocol& listener) { listener.search_helper_did_change_search_info(info); });
}

void VLMMacSearchHelper::search_completed(const std::optional<VLMError>& error) {
  if (error) ::log_error("search error " + error->text());
}

void VLMMacSearchHelper::clean_search_completed(std::optional<std::int64_t> count, const std::optional<VLMError>& error,
                                                std::int64_t search_index, bool wipe_all) {
  if (error) {
    ::log_error("clean_search error " + error->text());
    return;
  }
  if (count) {
    ::log_verbose("end clean_search deleted " + std::to_string(*count) + " search_index " + std::to_string(search_index) +
                  " " + flag_text(wipe_all));
  }
}
