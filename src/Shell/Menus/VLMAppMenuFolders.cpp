// VLMAppMenu's folder submenus and what their entries run.
#include "Shell/Menus/VLMAppMenu.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Data/Stack.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <algorithm>

namespace {

using Transaction = nova::data::Transaction;

// Compares object ids because one side is a folder read in a transaction and the other a
// reference. An empty list gives false.
bool folders_hold(const std::vector<VLMFolder>& folders, const VLMShadowRef<VLMFolder>& folder) {
  return std::any_of(folders.begin(), folders.end(), [&](const VLMFolder& f) { return f.object_id() == folder.id(); });
}

// Whether one of the threads' folders is `folder` (read in a transaction of the default stack).
bool threads_carry(const std::vector<VLMShadowRef<VLMThread>>& refs, const VLMShadowRef<VLMFolder>& folder) {
  auto stack = nova::data::Stack::default_stack();
  // With no stack the answer is false, so a label action asks for an addition and a move asks for
  // no removal.
  if (!stack) return false;
  return nova::data::ReadContext(stack).read([&](Transaction& t) {
    std::vector<VLMThread> threads;
    for (const auto& ref : refs) {
      // The menu entry holds only references, so a thread that no longer resolves in this
      // transaction is skipped.
      if (VLMThread thread = ref.in(t)) threads.push_back(thread);
    }
    return folders_hold(VLMThreadUtility::get_threads_folders(threads), folder);
  });
}

// Single-message counterpart of threads_carry; a message that is gone or a missing stack counts as
// not carrying the folder.
bool message_carries(const VLMShadowRef<VLMMessage>& ref, const VLMShadowRef<VLMFolder>& folder) {
  auto stack = nova::data::Stack::default_stack();
  if (!stack) return false;
  return nova::data::ReadContext(stack).read([&](Transaction& t) {
    VLMMessage message = ref.in(t);
    return message && folders_hold(message.folders(), folder);
  });
}

}  // namespace

// Fills what the five submenus share; the caller then sets either threads or message before
// calling menu(). The handler decides what a chosen entry runs, so type, look and handler must fit
// together.
VLMMenuFolderInfo VLMAppMenu::folder_info(folder_menu_type type, std::shared_ptr<const VLMActionUIInfo> look,
                                          void (VLMAppMenu::*handler)(const VLMMenuFolderInfoObject&)) {
  VLMMenuFolderInfo info;
  info.folder_menu_typex = type;
  info.act_ui_info = std::move(look);
  info.actions = actions_;
  // Entries hold the menu object weakly, so one that outlives it does nothing. weak_from_this
  // needs an owning shared_ptr; without one the pointer is empty and the entries are inert.
  std::weak_ptr<VLMAppMenu> weak = weak_from_this();
  info.selector = [weak, handler](const VLMMenuFolderInfoObject& object) {
    if (auto menu = weak.lock()) ((*menu).*handler)(object);
  };
  info.image = [icons = folder_icons](const VLMFolder& folder) { return vlm_folder_menu_image(folder, icons); };
  return info;
}

// The caller passes no look: the go_to_folder info supplies it, and mac_thread_go_to_action takes
// its action type from the entry's info.
VLMInterfaceMenuSource::Menu VLMAppMenu::go_to_menu(const std::vector<VLMThread>& threads) {
  VLMMenuFolderInfo info = folder_info(folder_menu_type::full, VLMActionUtility::ui_info(vlm_action_type::go_to_folder),
                                       &VLMAppMenu::mac_thread_go_to_action);
  info.threads = threads;
  return info.menu();
}

VLMInterfaceMenuSource::Menu VLMAppMenu::thread_label_menu(const std::vector<VLMThread>& threads,
                                                           const std::shared_ptr<const VLMActionUIInfo>& look) {
  VLMMenuFolderInfo info = folder_info(folder_menu_type::only_labels, look, &VLMAppMenu::mac_thread_label_action);
  info.threads = threads;
  return info.menu();
}

VLMInterfaceMenuSource::Menu VLMAppMenu::thread_move_menu(const std::vector<VLMThread>& threads,
                                                          const std::shared_ptr<const VLMActionUIInfo>& look) {
  VLMMenuFolderInfo info = folder_info(folder_menu_type::full, look, &VLMAppMenu::mac_thread_move_to_action);
  info.threads = threads;
  return info.menu();
}

Glib::RefPtr<Gio::Menu> VLMAppMenu::message_label_menu(const VLMMessage& message,
                                                       const std::shared_ptr<const VLMActionUIInfo>& look) {
  VLMMenuFolderInfo info = folder_info(folder_menu_type::only_labels, look, &VLMAppMenu::mac_message_label_action);
  // The message handlers return at once for an entry without a message, so message is set here
  // instead of threads.
  info.message = message;
  return info.menu();
}

Glib::RefPtr<Gio::Menu> VLMAppMenu::message_move_menu(const VLMMessage& message,
                                                      const std::shared_ptr<const VLMActionUIInfo>& look) {
  VLMMenuFolderInfo info = folder_info(folder_menu_type::full, look, &VLMAppMenu::mac_message_move_to_action);
  info.message = message;
  return info.menu();
}

// Resolves both references in one transaction. If a folder of type T is selected in the unified
// account and the chosen folder is in account A, the result is A's folder of type T. If the
// selection is in an ordinary account, the selected folder itself is returned, whichever account
// the chosen one is in.
VLMShadowRef<VLMFolder> VLMAppMenu::current_folder_for(const VLMShadowRef<VLMFolder>& chosen_ref) {
  auto stack = nova::data::Stack::default_stack();
  if (!stack) return {};
  const VLMFolderRef selected_ref = manager().my_selected_folder;
  return nova::data::ReadContext(stack).read([&](Transaction& t) -> VLMShadowRef<VLMFolder> {
    const VLMFolder chosen = chosen_ref.in(t);
    const VLMAccount account = chosen ? chosen.account() : VLMAccount();
    const VLMFolder selected = selected_ref.in(t);
    // The chosen folder's account is required even when the selection is in an ordinary account.
    // An empty result makes folder_request return null, and the handler stops without running
    // anything.
    if (!account || !selected) return {};
    const VLMAccount selected_account = selected.account();
    if (selected_account && selected_account.accountType() == raw_value(account_type::all)) {
      const VLMFolder counterpart = VLMAccountUtility::folder_of_type(account, selected.folderType());
      return counterpart ? VLMShadowRef<VLMFolder>(counterpart) : VLMShadowRef<VLMFolder>();
    }
    return VLMShadowRef<VLMFolder>(selected);
  });
}

std::shared_ptr<VLMRunActionInfo> VLMAppMenu::folder_request(const VLMMenuFolderInfoObject& object) {
  if (!object.act_ui_info || !object.folder) return nullptr;
  const VLMShadowRef<VLMFolder> current = current_folder_for(object.folder);
  if (!current) return nullptr;
  // The move handlers read this back as current_folder to decide what to remove, so for a unified
  // selection it is the account's own folder.
  auto request = std::make_shared<VLMRunActionInfo>(current);
  request->action_type = object.act_ui_info->action_type;
  return request;
}

// Last step of the four label and move handlers; the request must not be null, which each of them
// checks first.
void VLMAppMenu::run_folder_request(const std::shared_ptr<VLMRunActionInfo>& request, const std::string& handler_name) {
  // The name is captured by value so that the block stays usable after the handler has returned.
  request->block = [handler_name](const std::optional<VLMError>& error) {
    if (error) log_error(handler_name + " " + error->text());
  };
  if (run) run(request);
}

void VLMAppMenu::mac_thread_label_action(const VLMMenuFolderInfoObject& object) {
  auto request = folder_request(object);
  if (!request) return;
  // Set before it is dereferenced below; an entry without threads gets an empty list.
  request->threads = object.threads.value_or(VLMRunActionInfo::Refs<VLMThread>());
  // The threads' labels toggle: a label one of them carries comes off all of them.
  if (threads_carry(*request->threads, object.folder)) {
    request->folders_remove = VLMRunActionInfo::Refs<VLMFolder>{object.folder};
  } else {
    request->folders_add = VLMRunActionInfo::Refs<VLMFolder>{object.folder};
  }
  run_folder_request(request, "mac_thread_label_action");
}

// Adds the chosen folder and removes the current one if at least one thread is in it. With thread
// A in the current folder and B elsewhere, one request names both threads, the addition and the
// removal.
void VLMAppMenu::mac_thread_move_to_action(const VLMMenuFolderInfoObject& object) {
  auto request = folder_request(object);
  if (!request) return;
  request->threads = object.threads.value_or(VLMRunActionInfo::Refs<VLMThread>());
  request->folders_add = VLMRunActionInfo::Refs<VLMFolder>{object.folder};
  if (threads_carry(*request->threads, request->current_folder)) {
    request->folders_remove = VLMRunActionInfo::Refs<VLMFolder>{request->current_folder};
  }
  run_folder_request(request, "mac_thread_move_to_action");
}

// Going to a folder needs no current folder, so this skips folder_request and hands run_action a
// command; no failure is logged here.
void VLMAppMenu::mac_thread_go_to_action(const VLMMenuFolderInfoObject& object) {
  if (!object.act_ui_info || !object.folder || !run_action) return;
  VLMActionCommand command;
  command.action_type = object.act_ui_info->action_type;
  command.folder_jolly = object.folder;
  run_action(std::move(command));
}

void VLMAppMenu::mac_message_label_action(const VLMMenuFolderInfoObject& object) {
  if (!object.message) return;
  auto request = folder_request(object);
  if (!request) return;
  request->messages = VLMRunActionInfo::Refs<VLMMessage>{object.message};
  // The viewer's label submenu only adds, checked or not.
  request->folders_add = VLMRunActionInfo::Refs<VLMFolder>{object.folder};
  run_folder_request(request, "mac_message_label_action");
}

void VLMAppMenu::mac_message_move_to_action(const VLMMenuFolderInfoObject& object) {
  if (!object.message) return;
  auto request = folder_request(object);
  if (!request) return;
  request->messages = VLMRunActionInfo::Refs<VLMMessage>{object.message};
  request->folders_add = VLMRunActionInfo::Refs<VLMFolder>{object.folder};
  // Tests this message's own folders, not its thread's; a message outside the current folder only
  // gains the chosen one.
  if (message_carries(object.message, request->current_folder)) {
    request->folders_remove = VLMRunActionInfo::Refs<VLMFolder>{request->current_folder};
  }
  run_folder_request(request, "mac_message_move_to_action");
}
