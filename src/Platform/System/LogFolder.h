// Where Nova's rolling log files, its events log and crash reports are written:
// $XDG_STATE_HOME/<application id>/Logs.
#pragma once

#include <filesystem>

namespace nova {

std::filesystem::path log_folder();

}  // namespace nova
