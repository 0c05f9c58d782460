#include "Platform/System/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace nova {
namespace {

[[noreturn]] void fail(int error, const std::filesystem::path& path) {
  throw std::system_error(error, std::generic_category(), path.string());
}

// A descriptor that closes itself, and a temporary file that removes itself unless kept.
class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& target) {
    // mkstemp opens with O_EXCL and mode 0600: a fresh name nobody else holds.
    std::string pattern = (target.parent_path() / ".nova-write-XXXXXX").string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) fail(errno, target);
    path_ = pattern;
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void write(const char* data, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
      const ssize_t n = ::write(fd_, data + written, size - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(errno, path_);
      if (n == 0) fail(EIO, path_);
      written += static_cast<std::size_t>(n);
    }
  }

  // Closes the file and renames it over the target.
  void commit(const std::filesystem::path& target) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno, path_);
    if (::rename(path_.c_str(), target.c_str()) != 0) fail(errno, target);
    path_.clear();
  }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace

void write_file_atomically(const std::filesystem::path& target, std::string_view data) {
  TempFile temp(target);
  temp.write(data.data(), data.size());
  temp.commit(target);
}

void copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) fail(errno, source);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  struct stat info {};
  if (::fstat(in, &info) != 0) fail(errno, source);
  if (!S_ISREG(info.st_mode)) fail(EINVAL, source);
  TempFile temp(target);
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno, source);
    if (n == 0) break;
    temp.write(buffer, static_cast<std::size_t>(n));
  }
  temp.commit(target);
}

}  // namespace nova
