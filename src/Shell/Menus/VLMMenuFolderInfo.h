// The folder submenus of the label, move-to and go-to commands: the folders of the account
// concerned, each entry titled with the folder's name, showing its tinted icon, checked when the
// threads (or the message) already carry that folder, and running the submenu's handler with
// what the entry stands for when chosen. Built anew every time, read inside the caller's store
// transaction on the main thread.
#pragma once

#include "Actions/Presentation/VLMActionUIInfo.h"
#include "Shell/Menus/VLMMenuActionMap.h"
#include "Shell/Menus/VLMMenuSections.h"
#include "Core/Caches/VLMImage.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Which folders a submenu lists: every folder of the account, or its user labels only.
enum class folder_menu_type { full = 0, only_labels = 1 };

// What one entry stands for: the submenu's threads (or message) and action, and its folder.
struct VLMMenuFolderInfoObject {
  VLMShadowRef<VLMMessage> message;
  std::optional<std::vector<VLMShadowRef<VLMThread>>> threads;
  std::shared_ptr<const VLMActionUIInfo> act_ui_info;
  VLMShadowRef<VLMFolder> folder;
};

class VLMMenuFolderInfo {
 public:
  folder_menu_type folder_menu_typex = folder_menu_type::full;
  // The threads the submenu acts on; without them, the message.
  std::optional<std::vector<VLMThread>> threads;
  VLMMessage message;
  std::shared_ptr<const VLMActionUIInfo> act_ui_info;
  // What choosing an entry runs (the submenu's handler).
  std::function<void(const VLMMenuFolderInfoObject&)> selector;
  // Where the entries' actions go.
  VLMMenuActionMap actions;
  // The entry image of a folder; no image when it answers null (or is empty).
  std::function<std::shared_ptr<const VLMImage>(const VLMFolder&)> image;

  // The account of the first thread (none for no threads); without threads, the message's.
  VLMAccount subject_account() const;
  // Every folder of the subject account, by folder type and then by path.
  std::vector<VLMFolder> account_folders() const;
  // With threads: the folders of those threads that belong to the first thread's account, each
  // once in the order first met. Without: the message's folders (none without an account).
  std::vector<VLMFolder> checked_folders() const;
  // The entry of the folder, or null when an only-labels submenu refuses it. Its action leaves
  // the map once `owner` (the submenu) is finalised.
  Glib::RefPtr<Gio::MenuItem> menu_item(const VLMFolder& folder, const std::vector<VLMFolder>& checked,
                                        GObject* owner) const;
  // A new submenu of the entries of the listed folders, in order.
  Glib::RefPtr<Gio::Menu> menu() const;
};
