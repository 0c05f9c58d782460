// The compose commands (compose, reply, reply_all, forward, editor, compose_custom), installed as
// the action manager's compose router: they pick the message a command works on, fill the
// composer's opening parameters and have the composer launcher create the draft and open it,
// fetching the message's undownloaded attachments first behind the fetching view. edit_draft
// opens an existing draft the same way unless it is being sent (an alert says so) or a composer
// already shows it (that composer comes to the front). Main thread, but edit_draft.
#pragma once

#include "Actions/Manager/VLMActionManagerSeams.h"
#include "Actions/Manager/VLMComposerLauncher.h"
#include "Store/Selection/VLMPublishedFolder.h"

#include <memory>
#include <optional>

class VLMActionManager;
class VLMPreferenceData;

class VLMActionComposeActions : public VLMActionComposeRouter {
 public:
  // The manager must outlive this object. `preferences` null: the shared store.
  VLMActionComposeActions(VLMActionManager& manager, std::shared_ptr<VLMPublishedFolder> selection,
                          VLMPreferenceData* preferences = nullptr);

  void run_compose_action(const std::shared_ptr<VLMRunActionInfo>& info) override;
  // The message of the command: compose_message, else the first thread's sort row's message in
  // the request's folder, else the first message; null when none.
  VLMShadowRef<VLMMessage> compose_message_for(const VLMRunActionInfo& info) const;
  void open_composer_for(vlm_action_type type, const VLMShadowRef<VLMMessage>& message,
                         const std::shared_ptr<VLMComposerInfoBag>& bag);
  // Any thread: on the main queue, when can_open_draft, runs editor on the message.
  void edit_draft(const VLMShadowRef<VLMMessage>& message);
  bool can_open_draft(const VLMShadowRef<VLMMessage>& message);

 private:
  VLMActionManager& manager_;
  const std::shared_ptr<VLMPublishedFolder> selection_;
  VLMPreferenceData* preferences_;
};
