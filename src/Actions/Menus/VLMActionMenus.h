// The actions offered by the menu bar's messages menu, the list rows' context menu, the
// viewer's message and address menus, and the horizontal swipe of a list row, chosen from the
// state of the threads or the message they apply to. The lists hold the shared looks of
// VLMActionUtility::ui_info, with separator entries (type separator) made fresh.
//
// The functions read entities, so they run inside the caller's store transaction (the
// interface's read on the main thread). Entries guarded by VLMConfig::extended_test appear only
// when that setting is on.
#pragma once

#include "Actions/Presentation/VLMActionUIInfo.h"
#include "Store/Entities/VLMEntities.h"

#include <memory>
#include <vector>

using VLMActionLook = std::shared_ptr<const VLMActionUIInfo>;
using VLMActionMenuList = std::vector<VLMActionLook>;

// The looks of a row's two swipes; an empty side offers nothing in that direction.
struct VLMSwipeChoice {
  VLMActionLook toward_left;
  VLMActionLook toward_right;
};

namespace VLMActionUtility {

// A new separator entry.
VLMActionLook separator_entry();

// Left: nothing for threads in Drafts or holding a local draft, else archive when in the
// Inbox, else move to inbox. Right: delete when a message is in Trash or Spam, else nothing
// for threads in Drafts with a draft being edited, else trash.
VLMSwipeChoice swipe_actions(const std::vector<VLMThread>& threads);
// The menu bar's messages menu for the selected threads (possibly none).
VLMActionMenuList app_menu_actions(const std::vector<VLMThread>& threads);
// The context menu of the clicked list rows' threads.
VLMActionMenuList message_menu_actions(const std::vector<VLMThread>& threads);
// The viewer's menu of one message; empty for a message without a thread.
VLMActionMenuList detail_menu_actions(const VLMMessage& message);
// The viewer's menu of a mail address.
VLMActionMenuList address_menu_actions();
// Whether a live message of the threads is a local draft still being edited.
bool threads_have_editing_draft(const std::vector<VLMThread>& threads);

}  // namespace VLMActionUtility
