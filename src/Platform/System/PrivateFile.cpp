#include "Platform/System/PrivateFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nova {
namespace {

constexpr mode_t kOthersRights = S_IRWXG | S_IRWXO;

}  // namespace

int open_owner_only_file(const std::filesystem::path& file, int flags) {
  const int fd = ::open(file.c_str(), flags | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      (info.st_mode & kOthersRights) != 0) {
    (void)::fchmod(fd, (info.st_mode & 07777) & ~kOthersRights);
  }
  return fd;
}

bool write_owner_only_file(const std::filesystem::path& file, std::string_view data, bool append) {
  const int fd = open_owner_only_file(file, O_WRONLY | (append ? O_APPEND : O_TRUNC));
  if (fd < 0) return false;
  size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  return closed && written == data.size();
}

void narrow_to_owner(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return;
  if (info.st_uid != ::geteuid() || (info.st_mode & kOthersRights) == 0) return;
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return;
  (void)::chmod(path.c_str(), (info.st_mode & 07777) & ~kOthersRights);
}

}  // namespace nova
