// How list rows ask for the avatar of a message's sender, always answered on the main thread.
#pragma once

#include "Contacts/Avatars/VLMIconCell.h"
#include "Store/Entities/VLMEntities.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class VLMIconManager;

// A message's sender as the avatar lookup needs it.
struct VLMIconSender {
  std::optional<std::string> mail;
  std::string full_name;  // empty when the sender has none
};

class VLMIconCellUtility {
 public:
  // The sender of a message (read inside the caller's transaction); none without sender.
  static std::optional<VLMIconSender> sender_of(const VLMMessage& message);

  // The sender's avatar for a cell: the image and its person flag go to the cell's setter on the
  // main thread; without sender mail, or without an answer, the cell gets nothing.
  static void message_icon(const std::optional<VLMIconSender>& sender, bool bw, bool fetch,
                           std::shared_ptr<VLMIconCell> cell, VLMIconManager* manager = nullptr);
  // The same lookup for a caller that only needs to know it is over: the completion runs on
  // the main thread once the answer came (with or without image), also without sender mail.
  static void refresh_message_icon(const std::optional<VLMIconSender>& sender, bool bw, bool fetch,
                                   std::function<void()> completion, VLMIconManager* manager = nullptr);
};
