#include "Platform/System/PrivateFolder.h"

#include "Platform/System/PrivateFile.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace nova {
namespace {

[[noreturn]] void fail_folder(int code, const std::filesystem::path& folder, const char* what) {
  throw std::system_error(code, std::generic_category(), std::string(what) + ": " + folder.string());
}

// True when `folder` is `root` or lies below it.
bool is_within(const std::filesystem::path& folder, const std::filesystem::path& root) {
  const std::filesystem::path relative = folder.lexically_normal().lexically_relative(root.lexically_normal());
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

void make_owner_only_folder(const std::filesystem::path& folder, const std::filesystem::path& own_root) {
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) fail_folder(ENOTDIR, at, "not a folder");
      break;
    }
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) fail_folder(errno, *it, "cannot create folder");
  }

  narrow_to_owner(folder);
  if (own_root.empty() || !is_within(folder, own_root)) return;
  for (std::filesystem::path at = folder.lexically_normal().parent_path(); is_within(at, own_root);
       at = at.parent_path()) {
    narrow_to_owner(at);
    if (at == at.parent_path()) break;
  }
}

void ensure_private_folder(const std::filesystem::path& folder) {
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail_folder(errno, folder, "cannot create folder");

  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) fail_folder(errno, folder, "cannot inspect folder");
  if (S_ISLNK(info.st_mode)) fail_folder(ELOOP, folder, "folder is a symbolic link");
  if (!S_ISDIR(info.st_mode)) fail_folder(ENOTDIR, folder, "not a folder");
  if (info.st_uid != ::geteuid()) fail_folder(EPERM, folder, "folder belongs to another user");
  if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    fail_folder(errno, folder, "cannot restrict folder");
  }
}

std::filesystem::path private_temp_folder_path() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  struct stat info {};
  if (::stat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return {};  // not the private folder the convention promises
  }
  return std::filesystem::path(runtime) / "nova";
}

std::filesystem::path make_private_temp_folder(const std::filesystem::path& name) {
  if (!name.empty()) {
    ensure_private_folder(name);
    return name;
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  std::filesystem::create_directories(base);
  std::string pattern = (base / "nova-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) fail_folder(errno, base, "cannot create a temporary folder in");
  return pattern;
}

}  // namespace nova
