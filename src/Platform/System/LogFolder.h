// Where Nova's rolling log files, its events log and crash reports are written:
// $XDG_STATE_HOME/<application id>/Logs.
#pragma once

#include <filesystem>

namespace nova {

std::filesystem::path log_folder();

// Creates a log folder (the standard one or another) with owner-only rights; below the user's
// state folder, the application's own folder above it is narrowed as well.
void make_log_folder(const std::filesystem::path& folder);

}  // namespace nova
