// Files written or copied in one step: the bytes go to a fresh temporary file beside the target,
// which is then renamed over it, so a reader sees the old file or the whole new one, never a
// part. The new file is its owner's only (mode 0600), as every file kept for mail is.
#pragma once

#include <filesystem>
#include <string_view>

namespace nova {

// Both throw std::system_error (the target's folder must exist); a failed call leaves no
// temporary file behind and the target as it was.
void write_file_atomically(const std::filesystem::path& target, std::string_view data);
void copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace nova
