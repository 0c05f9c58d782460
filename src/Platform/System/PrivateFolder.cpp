#include "Platform/System/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace nova {
namespace {

[[noreturn]] void fail(int code, const std::filesystem::path& folder, const char* what) {
  throw std::system_error(code, std::generic_category(), std::string(what) + ": " + folder.string());
}

}  // namespace

void ensure_private_folder(const std::filesystem::path& folder) {
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail(errno, folder, "cannot create folder");

  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) fail(errno, folder, "cannot inspect folder");
  if (S_ISLNK(info.st_mode)) fail(ELOOP, folder, "folder is a symbolic link");
  if (!S_ISDIR(info.st_mode)) fail(ENOTDIR, folder, "not a folder");
  if (info.st_uid != ::geteuid()) fail(EPERM, folder, "folder belongs to another user");
  if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    fail(errno, folder, "cannot restrict folder");
  }
}

std::filesystem::path private_temp_folder_path() {
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  return base / ("nova-" + std::to_string(::geteuid()));
}

std::filesystem::path private_temp_folder() {
  std::filesystem::path folder = private_temp_folder_path();
  ensure_private_folder(folder);
  return folder;
}

}  // namespace nova
