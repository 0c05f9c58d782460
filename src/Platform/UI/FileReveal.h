// Showing a file or folder selected in the desktop's file manager (the FileManager1 D-Bus
// service's ShowItems); where no file manager answers, the folder that holds it is opened with
// its default application. Returns at once. Main thread only.
#pragma once

#include <filesystem>

namespace nova::ui {

void reveal_file(const std::filesystem::path& file);

}  // namespace nova::ui
