// A folder saved in a test store, seen as a sidebar row sees it.
#pragma once

#include "List/Sidebar/VLMFolderLook.h"
#include "Platform/Data/Stack.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <optional>
#include <string>

namespace nova::test {

// A folder of the type with that thread total, label path and text colour.
inline VLMFolderLook stored_folder_look(nova::data::Stack& stack, folder_type type, std::int64_t threads,
                                        std::optional<std::string> color = std::nullopt, std::string path = "") {
  return stack.perform_sync([&](nova::data::Transaction& t) {
    VLMFolder folder = VLMFolder::create(t);
    folder.set_folderType(static_cast<std::int16_t>(type));
    folder.set_gmailThreadsTotal(threads);
    folder.set_path(path);
    folder.set_folder_color(color);
    return VLMFolderLook::make(folder);
  });
}

}  // namespace nova::test
