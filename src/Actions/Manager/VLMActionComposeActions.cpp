/*
 * Opens the composer for compose, reply, forward and draft-editing actions. A request first has
 * its message resolved, then becomes a `VLMComposerInfo` given to the shared launcher, after a
 * fetch of attachments where some are still needed. Editing a draft enters from the other side: it
 * checks that the draft may be opened and sends an editor command through the manager. Store reads
 * each take a short transaction and hand back plain values or shadow references.
 */
#include "Actions/Manager/VLMActionComposeActions.h"

#include "Actions/Manager/VLMActionManager.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UI/Alert.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

namespace {

// Runs `body` in a read transaction and returns what it returns. Without a default stack the
// result is a default-constructed value, so callers must let that stand for "not found": a null
// reference, false, or a draft that is not local.
template <class F>
auto read_store(F&& body) {
  using Result = std::invoke_result_t<F&, nova::data::Transaction&>;
  const auto stack = nova::data::Stack::default_stack();
  if (!stack) return Result{};
  return stack->perform_read(std::forward<F>(body));
}

VLMComposerInfo composer_info(vlm_action_type type, const VLMShadowRef<VLMFolder>& folder,
                              const VLMShadowRef<VLMMessage>& message) {
  VLMComposerInfo info;
  info.selected_folder = folder;
  switch (type) {
    case vlm_action_type::reply: info.type = composer_type::reply; break;
    case vlm_action_type::reply_all: info.type = composer_type::reply_all; break;
    case vlm_action_type::forward: info.type = composer_type::forward; break;
    // The early return keeps the message out of `reply_message`: an edited draft is set only as
    // `editing_message`, the reply and forward kinds only as `reply_message`, and other types
    // carry no message.
    case vlm_action_type::editor:
      info.type = composer_type::editor;
      info.editing_message = message;
      return info;
    default: return info;
  }
  info.reply_message = message;
  return info;
}

}  // namespace

VLMActionComposeActions::VLMActionComposeActions(VLMActionManager& manager, std::shared_ptr<VLMPublishedFolder> selection,
                                                 VLMPreferenceData* preferences)
    : manager_(manager), selection_(std::move(selection)), preferences_(preferences) {}

void VLMActionComposeActions::run_compose_action(const std::shared_ptr<VLMRunActionInfo>& info) {
  VLMShadowRef<VLMMessage> message;
  // The two compose types start from nothing; every other type is refused with an error when no
  // message can be found.
  const bool needs_message =
      info->action_type != vlm_action_type::compose && info->action_type != vlm_action_type::compose_custom;
  if (needs_message) {
    message = compose_message_for(*info);
    if (!message) {
      ::log_error("no message for run_compose_action");
      if (info->block) info->block(VLMError(draft_error::missing_composer_message));
      return;
    }
  }
  open_composer_for(info->action_type, message, info->composer_bag);
  // Called as soon as `open_composer_for` returns, which can be before the attachments have
  // arrived and the composer is shown.
  if (info->block) info->block(std::nullopt);
}

VLMShadowRef<VLMMessage> VLMActionComposeActions::compose_message_for(const VLMRunActionInfo& info) const {
  // The order of the sources matters: an explicitly given message wins, then the first thread's
  // message in the current folder, then the first of the listed messages.
  if (info.compose_message) return info.compose_message;
  if (info.threads && !info.threads->empty()) {
    const VLMShadowRef<VLMMessage> row_message = read_store([&](nova::data::Transaction& t) {
      const VLMThread thread = info.threads->front().in(t);
      const VLMFolder folder = info.current_folder.in(t);
      if (!thread || !folder) return VLMShadowRef<VLMMessage>();
      // The row is looked up by thread and folder together, so a thread without a row in the
      // current folder gives no message here and the search moves on to `messages`.
      const VLMThreadSort row = VLMThreadUtility::get_thread_sort(thread, folder);
      return row && row.message() ? VLMShadowRef<VLMMessage>(row.message()) : VLMShadowRef<VLMMessage>();
    });
    if (row_message) return row_message;
  }
  if (info.messages && !info.messages->empty()) return info.messages->front();
  return {};
}

void VLMActionComposeActions::open_composer_for(vlm_action_type type, const VLMShadowRef<VLMMessage>& message,
                                                const std::shared_ptr<VLMComposerInfoBag>& bag) {
  const std::shared_ptr<VLMComposerLauncher> launcher = VLMComposerLauncher::shared();
  if (!launcher) {
    ::log_warn("no composer launcher for " + std::string(vlm_action_type_text(type)));
    return;
  }
  // The composer gets the folder currently published as selected; the request's `current_folder`
  // serves only to find the message.
  const VLMShadowRef<VLMFolder> folder = selection_->folder();
  VLMPreferenceData& preferences = preferences_ ? *preferences_ : VLMPreferenceData::shared();
  // Must happen before the info is built, since `composer_info` derives the composer type from
  // `type`. A plain reply becomes a reply to all only when the preference is exactly 1.
  if (type == vlm_action_type::reply && preferences.get_integer(vlm_pref::always_reply_all) == 1)
    type = vlm_action_type::reply_all;
  // A custom compose takes its content from the bag, or from an empty bag when none was given; the
  // other types ignore the bag.
  const VLMComposerInfo info = type == vlm_action_type::compose_custom
                                   ? VLMComposerInfo::init_custom(folder, bag ? *bag : VLMComposerInfoBag())
                                   : composer_info(type, folder, message);

  const std::shared_ptr<VLMAttachmentFetcher> fetcher = VLMAttachmentFetcher::shared();
  // A null message, or one no longer in the store, counts as having nothing to fetch, so the
  // composer opens directly.
  const bool undownloaded = message && read_store([&](nova::data::Transaction& t) {
    const VLMMessage found = message.in(t);
    return found && !VLMMessageUtility::filter_attachments(found, 0, 2).empty();
  });
  if (!undownloaded || !fetcher) {
    launcher->launch_composer(info);
    return;
  }
  const VLMComposerLauncher::View view = launcher->show_fetching_view();
  // The fetch error is ignored, so the composer opens even when attachments could not be fetched.
  // The launcher, view and info are captured by value because the block can outlive this call, and
  // the launch goes back to the main queue.
  fetcher->fetch_message_attachments(message, [launcher, view, info](const std::optional<VLMError>&) {
    nova::DispatchQueue::main()->async(
        [launcher, view, info] { launcher->delay_then_continue(view, [launcher, info] { launcher->launch_composer(info); }); });
  });
}

void VLMActionComposeActions::edit_draft(const VLMShadowRef<VLMMessage>& message) {
  // The check may show an alert or raise a window, so it runs on the main queue along with the
  // command.
  nova::DispatchQueue::main()->async([this, message] {
    if (!can_open_draft(message)) return;
    VLMActionCommand command;
    command.action_type = vlm_action_type::editor;
    command.compose_message = message;
    manager_.run_action(std::move(command));
  });
}

bool VLMActionComposeActions::can_open_draft(const VLMShadowRef<VLMMessage>& message) {
  if (!message) return false;
  // The defaults describe a draft that is not local, which is also what a message missing from the
  // store yields.
  struct Draft {
    bool local = false;
    std::string zguid;
  };
  const Draft draft = read_store([&](nova::data::Transaction& t) {
    const VLMMessage found = message.in(t);
    return found ? Draft{found.local_draft() == 1, found.zguid()} : Draft{};
  });
  // Only a local draft with a `zguid` can be matched against a running send or an open composer;
  // anything else may be opened.
  if (!draft.local || draft.zguid.empty()) return true;
  if (manager_.is_sending(draft.zguid)) {
    nova::ui::show_alert({"Sending", "The message is being sent", {"OK"}, nova::ui::AlertStyle::warning}, nullptr);
    return false;
  }
  const std::shared_ptr<VLMComposerLauncher> launcher = VLMComposerLauncher::shared();
  // False only when a composer already showing this draft was brought forward, which keeps a
  // second one from opening on it. Without a launcher there is no window to find, and the answer
  // is true.
  return !launcher || launcher->bring_forward_composer_of(draft.zguid) != VLMComposerLauncher::draft_shown::brought_forward;
}
