// A folder's contents as a zip archive, written under a temporary name beside the target and
// renamed into place. Symbolic links are stored as links (never followed); entries are named
// relative to the folder. False (logged) when the archive cannot be written.
#pragma once

#include <filesystem>

bool vlm_write_folder_zip(const std::filesystem::path& folder, const std::filesystem::path& target);
