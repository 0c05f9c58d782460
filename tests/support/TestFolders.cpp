/*
 * Gives tests temporary folders, environment and umask changes that undo themselves, and small
 * file helpers. The scoped classes save the old state before they change it and put it back in
 * their destructors, so the objects must live as long as the test relies on the change.
 */
#include "support/TestFolders.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace nova::test {

ScratchFolder::ScratchFolder() {
  // mkdtemp writes the chosen name over the six X's in place, so the pattern has to be a mutable
  // string.
  std::string pattern = (std::filesystem::temp_directory_path() / "nova-test.XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // With an error_code, remove_all reports a failure instead of throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Keeps only the value from before the first change: after set("A", "1") and set("A", "2"), the
// destructor still restores what A held before both.
void ScopedEnvironment::remember(const std::string& name) {
  for (const auto& [saved, _] : saved_) {
    if (saved == name) return;
  }
  const char* old = std::getenv(name.c_str());
  // nullopt marks a variable that was not set, so it is unset again rather than restored as empty.
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

void ScopedEnvironment::set(const std::string& name, const std::string& value) {
  remember(name);
  setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::unset(const std::string& name) {
  remember(name);
  unsetenv(name.c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
    else unsetenv(it->first.c_str());
  }
}

ScopedUmask::ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
ScopedUmask::~ScopedUmask() { ::umask(saved_); }

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  // Drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100644 becomes
  // 0644.
  return info.st_mode & 07777;
}

void use_private_home(ScopedEnvironment& env, const std::filesystem::path& root) {
  std::filesystem::create_directories(root / "home");
  std::filesystem::create_directories(root / "tmp");
  std::filesystem::create_directories(root / "run");
  std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
  env.set("HOME", (root / "home").string());
  env.set("TMPDIR", (root / "tmp").string());
  env.set("XDG_DATA_HOME", (root / "home/.local/share").string());
  env.set("XDG_CONFIG_HOME", (root / "home/.config").string());
  env.set("XDG_CACHE_HOME", (root / "home/.cache").string());
  env.set("XDG_STATE_HOME", (root / "home/.local/state").string());
  env.set("XDG_RUNTIME_DIR", (root / "run").string());
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::filesystem::path& file, const std::string& content) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

}  // namespace nova::test
