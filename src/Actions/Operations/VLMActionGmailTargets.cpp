/*
 * Turns an action's snapshots into the Gmail ids its write calls need, choosing thread mode or
 * message mode for the whole action.
 */
#include "Actions/Operations/VLMActionGmailTargets.h"

VLMActionGmailTargets VLMActionGmailTargets::of(const VLMActionShadow& shadow) {
  VLMActionGmailTargets targets;
  std::vector<std::string> threads;
  for (const auto& thread : shadow.thread_shadow)
    if (thread) threads.push_back(thread->gmail_thread_id);
  // Null entries were skipped above, so a record whose thread entries are all null falls through
  // to message mode. With no messages either, the message list is set but empty.
  if (!threads.empty()) {
    targets.thread_id = std::move(threads);
    return targets;
  }
  targets.message_mode = true;
  std::vector<std::string> messages;
  for (const auto& message : shadow.messages_shadow)
    if (message) messages.push_back(message->gmail_message_id);
  targets.message_id = std::move(messages);
  return targets;
}

std::vector<std::string> vlm_label_ids(const std::vector<std::shared_ptr<VLMFolderShadow>>& folders) {
  std::vector<std::string> ids;
  for (const auto& folder : folders)
    if (folder) ids.push_back(folder->gmail_label_id);
  return ids;
}
