// A folder row of the sidebar's account tables: it keeps the folder it shows and reads the
// folder's look again each time the table re-renders it, so a change of the folder (its counter,
// its colour) or of the row's place reaches the row. Main thread only.
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "List/Sidebar/OVLFolderTableCellView.h"

#include <memory>

namespace nova::data {
class Stack;
}

class OVLAccountFolderRowView : public OVLFolderTableCellView {
 public:
  VLMFolderRef folder;
  std::shared_ptr<nova::data::Stack> stack;

  // The row now shows `shown` (read from `reads`).
  void show_folder(const VLMFolderRef& shown, std::shared_ptr<nova::data::Stack> reads);
  // The folder's look read again (nothing when it is gone), then the base's rendering.
  void reload_content() override;
};
