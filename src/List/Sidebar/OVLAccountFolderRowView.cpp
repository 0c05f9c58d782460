/*
 * Keeps a folder reference and its stack, and at each reload reads the folder's look anew before
 * the base renders the row.
 */
#include "List/Sidebar/OVLAccountFolderRowView.h"

#include "Core/Logging/VLMLog.h"
#include "List/Sidebar/VLMFolderLook.h"
#include "Platform/Data/ReadContext.h"

#include <exception>
#include <optional>

void OVLAccountFolderRowView::show_folder(const VLMFolderRef& shown, std::shared_ptr<nova::data::Stack> reads) {
  folder = shown;
  stack = std::move(reads);
}

void OVLAccountFolderRowView::reload_content() {
  // Without folder or stack, or when the folder is gone or the read throws, the look set last
  // stays and the base still renders.
  if (folder && stack) {
    try {
      auto look = nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) -> std::optional<VLMFolderLook> {
        VLMFolder entity = folder.in(t);
        if (!entity) return std::nullopt;
        return VLMFolderLook::make(entity);
      });
      if (look) set_object(*look);
    } catch (const std::exception& error) {
      log_error(std::string("folder row ") + error.what());
    }
  }
  OVLFolderTableCellView::reload_content();
}
