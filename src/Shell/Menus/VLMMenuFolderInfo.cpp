/*
 * Turns the folders of one account into a submenu with check marks. menu() works out the checked
 * folders once, then walks the sorted account folders and asks menu_item for each entry, naming
 * the new menu as owner of the check actions. When `threads` is set, even to an empty list, it
 * decides the account and the checks in place of `message`. Choosing an entry runs `selector` with
 * an object put together when the menu was built.
 */
#include "Shell/Menus/VLMMenuFolderInfo.h"

#include "Shell/Menus/VLMFolderMenuImage.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Folders/VLMFolderUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <gio/gio.h>

#include <algorithm>

namespace {

bool holds_folder(const std::vector<VLMFolder>& folders, const VLMFolder& folder) {
  return std::find(folders.begin(), folders.end(), folder) != folders.end();
}

}  // namespace

VLMAccount VLMMenuFolderInfo::subject_account() const {
  if (threads) return threads->empty() ? VLMAccount() : threads->front().account();
  return message ? message.account() : VLMAccount();
}

std::vector<VLMFolder> VLMMenuFolderInfo::account_folders() const {
  const VLMAccount account = subject_account();
  if (!account) return {};
  std::vector<VLMFolder> folders = account.folders();
  std::stable_sort(folders.begin(), folders.end(), [](const VLMFolder& a, const VLMFolder& b) {
    // Types compare as numbers, and a missing path counts as empty, so it comes first within its
    // type. Type 2 "b", type 1 "z" and type 2 "a" come out as "z", "a", "b".
    if (a.folderType() != b.folderType()) return a.folderType() < b.folderType();
    return a.path().value_or("") < b.path().value_or("");
  });
  return folders;
}

std::vector<VLMFolder> VLMMenuFolderInfo::checked_folders() const {
  if (threads) {
    if (threads->empty()) return {};
    const VLMAccount account = threads->front().account();
    if (!account) return {};
    // Threads of other accounts are left out, because the submenu lists the folders of the first
    // thread's account only.
    std::vector<VLMThread> of_account;
    for (const VLMThread& thread : *threads) {
      if (thread.account() == account) of_account.push_back(thread);
    }
    return VLMThreadUtility::get_threads_folders(of_account);
  }
  if (!message || !message.account()) return {};
  return message.folders();
}

Glib::RefPtr<Gio::MenuItem> VLMMenuFolderInfo::menu_item(const VLMFolder& folder, const std::vector<VLMFolder>& checked,
                                                         GObject* owner) const {
  if (folder_menu_typex == folder_menu_type::only_labels && folder.folderType() != raw_value(folder_type::generic)) {
    return {};
  }
  // The entry holds shadow references, as it can be chosen after the transaction in which the
  // entities were read has ended.
  VLMMenuFolderInfoObject object;
  if (message) object.message = VLMShadowRef<VLMMessage>(message);
  if (threads) object.threads = std::vector<VLMShadowRef<VLMThread>>(threads->begin(), threads->end());
  object.act_ui_info = act_ui_info;
  object.folder = VLMShadowRef<VLMFolder>(folder);

  auto item = Gio::MenuItem::create(VLMFolderUtility::folder_name(folder), "");
  const std::string name =
      actions.add_check(owner, holds_folder(checked, folder), [selector = selector, object = std::move(object)] {
        if (selector) selector(object);
      });
  // Without an action map the name is empty, and the entry is given no action here.
  if (!name.empty()) item->set_action(actions.detailed(name));
  if (image) vlm_set_menu_icon(item, image(folder));
  return item;
}

Glib::RefPtr<Gio::Menu> VLMMenuFolderInfo::menu() const {
  auto menu = Gio::Menu::create();
  const std::vector<VLMFolder> checked = checked_folders();
  for (const VLMFolder& folder : account_folders()) {
    if (auto item = menu_item(folder, checked, G_OBJECT(menu->gobj()))) menu->append_item(item);
  }
  return menu;
}
