/*
 * Runs three requests over one fetcher service and gathers their answers in a single
 * VLMAccountInfo that the steps' blocks share. The picture must directly follow the user
 * information, since its URL is read from that answer. When the list is through, the info becomes
 * this operation's result, with gaps where a request gave nothing usable.
 */
#include "Accounts/AddAccount/VLMFetchAccountInfoOperation.h"

#include "Accounts/Google/VLMFetchProfileGmailOperation.h"
#include "Accounts/Google/VLMFetchUserInfoGmailOperation.h"
#include "Accounts/Google/VLMUrlServiceConnGmailOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMIndependentStep.h"

namespace {

// Gives nothing for a missing result and for JSON that is not an object, such as an array, so
// later key lookups have an object to work on.
std::optional<nlohmann::json> object_of(const VLMBaseOperation& op) {
  auto value = op.result().as<nlohmann::json>();
  if (value && value->is_object()) return value;
  return std::nullopt;
}

}  // namespace

void VLMFetchAccountInfoOperation::execute() {
  if (!service) throw VLMError(gmail_error::missing_service);
  auto info = std::make_shared<VLMAccountInfo>();
  // The cast leaves auth null when the service's authorizer is of another type.
  info->auth = std::dynamic_pointer_cast<nova::google::GoogleAuthorization>(service->authorizer());

  auto profile = std::make_shared<VLMFetchProfileGmailOperation>();
  profile->set_complete_block([info](VLMBaseOperation& op) { info->profile = object_of(op); });
  auto user_info = std::make_shared<VLMFetchUserInfoGmailOperation>();
  user_info->set_complete_block([info](VLMBaseOperation& op) { info->user_info = object_of(op); });
  auto picture = std::make_shared<VLMUrlServiceConnGmailOperation>();
  picture->set_input_block([](VLMBaseOperation& op) {
    auto& me = static_cast<VLMUrlServiceConnGmailOperation&>(op);
    const std::optional<nlohmann::json> user = me.previous_operation() ? object_of(*me.previous_operation()) : std::nullopt;
    // Throwing here fails just the picture step: without a string under "picture" there is no URL
    // to fetch.
    if (!user || !user->contains("picture") || !(*user)["picture"].is_string()) throw VLMError(gmail_error::invalid_url);
    me.url = (*user)["picture"].get<std::string>();
  });
  picture->set_complete_block([info](VLMBaseOperation& op) {
    auto bytes = op.result().as<std::string>();
    // An absent body stays absent, while an empty one becomes present but zero bytes long.
    info->picture_data = bytes ? std::optional<nova::data::Bytes>(nova::data::Bytes(bytes->begin(), bytes->end())) : std::nullopt;
  });

  VLMOperationList steps{profile, user_info, picture};
  for (const VLMOperationPtr& step : steps) {
    // The cast is unchecked, so a step added to this list must derive from
    // VLMUrlServiceConnGmailOperation.
    static_cast<VLMUrlServiceConnGmailOperation&>(*step).fetcher_service = service;
    vlm_make_independent_step(*step);
  }
  // The block holds the operation weakly and so does not prolong its life; once it is gone there
  // is nothing left to finish.
  auto weak = std::weak_ptr<VLMBaseOperation>(shared_operation());
  run_children_then(steps, [weak, info](const VLMOperationList&) {
    if (auto self = weak.lock()) self->finish(info, std::nullopt);
  });
}
