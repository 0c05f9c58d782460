// Scratch folders and environment overrides for tests.
#pragma once

#include <filesystem>
#include <optional>
#include <sys/types.h>
#include <string>
#include <vector>

namespace nova::test {

// A fresh folder under the system temporary folder, removed with its content on destruction.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets environment variables for its lifetime and restores the old values afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);

 private:
  void remember(const std::string& name);
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Sets the process's umask for its lifetime (files made meanwhile by any thread get it too).
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask);
  ~ScopedUmask();
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t saved_;
};

// The permission bits of a file or folder (links followed); 0 when it does not exist.
mode_t mode_of(const std::filesystem::path& path);

// Points HOME, TMPDIR, the XDG base folders and XDG_RUNTIME_DIR (owner-only, as a session's is)
// at folders inside `root`.
void use_private_home(ScopedEnvironment& env, const std::filesystem::path& root);

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& content);

}  // namespace nova::test
