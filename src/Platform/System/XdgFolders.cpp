/*
 * Resolves each base folder from its environment variable, falling back to a folder below home(),
 * which itself falls back from HOME to the password entry and at last to the root.
 */
#include "Platform/System/XdgFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace nova::xdg {
namespace {

// The XDG rule: a variable that is unset, empty or not absolute is ignored.
std::filesystem::path from_env(const char* name, const char* fallback_below_home) {
  const char* value = std::getenv(name);
  // The test of the first character covers empty and relative values alike: an empty one starts
  // with the terminator, "tmp/x" with a 't'.
  if (value && value[0] == '/') return value;
  return home() / fallback_below_home;
}

}  // namespace

std::filesystem::path home() {
  const char* value = std::getenv("HOME");
  if (value && value[0] == '/') return value;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::filesystem::path data_home() { return from_env("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path config_home() { return from_env("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path cache_home() { return from_env("XDG_CACHE_HOME", ".cache"); }
std::filesystem::path state_home() { return from_env("XDG_STATE_HOME", ".local/state"); }

}  // namespace nova::xdg
