// The request of one user command, as the action manager hands it on from the interface to
// record creation (or to the compose and interface paths). Shared by reference.
//
// The entities it names were chosen on the main thread; it keeps their store identities, and
// whoever acts on it finds them again inside its own transaction (an entity deleted meanwhile
// is then absent).
#pragma once

#include "Core/Errors/VLMError.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMLocalMessageShadow.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The parameters of a composer opened by compose_custom (declared with the composer).
class VLMComposerInfoBag;

class VLMRunActionInfo {
 public:
  template <class Entity>
  using Refs = std::vector<VLMShadowRef<Entity>>;

  // A request of type none with the answer accept and every other field absent.
  explicit VLMRunActionInfo(VLMShadowRef<VLMFolder> folder) : current_folder(folder) {}

  // The folder the command was given in (for a request built for the unified account, the
  // folder of the thread's own account with the same type).
  VLMShadowRef<VLMFolder> current_folder;
  // One message the command names: by zguid, or by Gmail id and the mail of its account.
  std::optional<std::string> zguid_message;
  std::optional<std::string> gmail_message_id;
  std::optional<std::string> gmail_message_mail;
  vlm_action_type action_type = vlm_action_type::none;
  std::optional<Refs<VLMThread>> threads;
  // The messages a command works on instead of threads.
  std::optional<Refs<VLMMessage>> messages;
  std::optional<Refs<VLMAddress>> addresses;
  // The invitation of modify_calendar.
  std::optional<Refs<VLMAttachment>> attachments;
  // A further folder the command names; a null reference when absent.
  VLMShadowRef<VLMFolder> folder_jolly;
  std::optional<Refs<VLMFolder>> folders_add;
  std::optional<Refs<VLMFolder>> folders_remove;
  // Labels named by type, resolved per account when the records are made.
  std::optional<std::vector<folder_type>> folders_add_type;
  std::optional<std::vector<folder_type>> folders_remove_type;
  // The completion of the request.
  std::function<void(const std::optional<VLMError>&)> block;
  // Called once the stored records exist, before they run.
  std::function<void()> local_block;
  ::calendar_action calendar_action = ::calendar_action::accept;
  std::shared_ptr<VLMComposerInfoBag> composer_bag;
  // The message a compose command works on; a null reference when absent.
  VLMShadowRef<VLMMessage> compose_message;
  // The draft of a draft command.
  std::shared_ptr<VLMLocalMessageInfo> draft_info;
};
