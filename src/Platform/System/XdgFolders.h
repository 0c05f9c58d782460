// The per-user base folders of the XDG base-directory convention, read from the environment
// each time (tests point them at scratch folders).
#pragma once

#include <filesystem>

namespace nova::xdg {

std::filesystem::path home();         // $HOME, else the password database's entry
std::filesystem::path data_home();    // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path config_home();  // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path cache_home();   // $XDG_CACHE_HOME or ~/.cache
std::filesystem::path state_home();   // $XDG_STATE_HOME or ~/.local/state

}  // namespace nova::xdg
