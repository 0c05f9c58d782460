/*
 * Keeps a map from keys to resolved folders, and turns files into URLs and URLs back into files.
 * Opening a URL takes two passes: resolve finds the real path and checks it against the folder,
 * then open_file walks that path again by descriptor and compares the folder with the device and
 * inode recorded by add. One mutex guards the map; it is held for look-ups and changes, not while
 * the file system is resolving or opening a path.
 */
#include "Platform/Web/RenderFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

namespace nova::web {

namespace {

// With '/' excluded, the first slash after the scheme prefix is certain to end the key when
// resolve splits a URL.
bool valid_key(const std::string& key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX escapes; nothing for a malformed escape or an encoded NUL.
std::optional<std::string> decode_path(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be there: in "a%4" the '%' is at 1 and 1 + 2 >= 3, so the text is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char c = static_cast<char>(high * 16 + low);
    // C calls stop at a NUL, so the path opened would be shorter than the path checked.
    if (c == '\0') return std::nullopt;
    out += c;
    // Steps over the digits, so the result is not decoded again: "%2541" gives "%41".
    i += 2;
  }
  return out;
}

std::string encode_path(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    // '/' stays to keep the components apart. "a b?.html" becomes "a%20b%3F.html", so resolve does
    // not take the '?' for the start of a query.
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// True when `path` lies strictly inside `folder` (both resolved).
bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // Compares whole components: /a/bc is not inside /a/b, though its text begins the same. The
  // folder itself fails too, having no component left over.
  auto folder_it = folder.begin();
  auto path_it = path.begin();
  for (; folder_it != folder.end(); ++folder_it, ++path_it) {
    if (path_it == path.end() || *path_it != *folder_it) return false;
  }
  return path_it != path.end();
}

}  // namespace

RenderFolders& RenderFolders::shared() {
  static RenderFolders folders;
  return folders;
}

bool RenderFolders::add(const std::string& key, const std::filesystem::path& folder) {
  if (!valid_key(key)) return false;
  std::error_code error;
  // The other methods compare resolved paths with this one, so a link or ".." left in it could
  // keep its own files from matching.
  const auto real = std::filesystem::canonical(folder, error);
  if (error || !std::filesystem::is_directory(real, error)) return false;
  struct stat info {};
  // Recorded so that open_file can tell when another directory has taken this path.
  if (::stat(real.c_str(), &info) != 0) return false;
  std::lock_guard lock(mutex_);
  folders_[key] = Folder{real, info.st_dev, info.st_ino};
  return true;
}

void RenderFolders::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  folders_.erase(key);
}

void RenderFolders::clear() {
  std::lock_guard lock(mutex_);
  folders_.clear();
}

std::optional<std::string> RenderFolders::url_for(const std::filesystem::path& file) const {
  std::error_code error;
  // The weak form accepts a file that does not exist yet, so its URL can be made before it is
  // written; resolve does need the file.
  const auto real = std::filesystem::weakly_canonical(file, error);
  if (error) return std::nullopt;
  std::lock_guard lock(mutex_);
  // Goes in key order, so with nested folders the first matching key is used, not the deepest
  // folder.
  for (const auto& [key, entry] : folders_) {
    const auto& folder = entry.path;
    if (!inside(real, folder)) continue;
    const auto relative = real.lexically_relative(folder);
    return std::string(kRenderScheme) + "://" + key + "/" + encode_path(relative.generic_string());
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> RenderFolders::resolve(const std::string& url) const {
  const std::string prefix = std::string(kRenderScheme) + "://";
  if (url.size() <= prefix.size() || url.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string rest = url.substr(prefix.size());
  const auto slash = rest.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string key = rest.substr(0, slash);
  // Cut before decoding, so an encoded "%3F" stays part of the name. Without a query or fragment
  // the count wraps to a huge value, which substr limits to the end of the text.
  const std::string encoded = rest.substr(slash + 1, rest.find_first_of("?#", slash) - slash - 1);
  const auto relative = decode_path(encoded);
  if (!relative || relative->empty()) return std::nullopt;

  std::filesystem::path folder;
  {
    std::lock_guard lock(mutex_);
    const auto it = folders_.find(key);
    if (it == folders_.end()) return std::nullopt;
    folder = it->second.path;
  }
  // The path is always taken below the folder (a leading "/" does not make it absolute), then
  // resolved; what comes out must still be inside the folder.
  std::string below = *relative;
  while (!below.empty() && below.front() == '/') below.erase(below.begin());
  std::error_code error;
  // Fails for a missing file and follows links, so the check after it judges where the path really
  // leads.
  const auto real = std::filesystem::canonical(folder / below, error);
  if (error || !inside(real, folder)) return std::nullopt;
  if (!std::filesystem::is_regular_file(real, error) || error) return std::nullopt;
  return real;
}

// Leaves -1 in the source, so one object alone closes the descriptor.
RenderFolders::File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(other.size_) {}

RenderFolders::File& RenderFolders::File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    size_ = other.size_;
  }
  return *this;
}

RenderFolders::File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

int RenderFolders::File::release() { return std::exchange(fd_, -1); }

std::optional<RenderFolders::File> RenderFolders::open_file(const std::filesystem::path& real) const {
  std::optional<Folder> folder;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [key, entry] : folders_) {
      if (inside(real, entry.path)) {
        folder = entry;
        break;
      }
    }
  }
  if (!folder) return std::nullopt;
  const auto relative = real.lexically_relative(folder->path);

  // O_NOFOLLOW covers just the last component of the folder's path; a link swapped in higher up is
  // caught by the device and inode comparison.
  int fd = ::open(folder->path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_dev != folder->device || info.st_ino != folder->inode) {
    ::close(fd);
    return std::nullopt;
  }
  auto component = relative.begin();
  while (component != relative.end()) {
    const std::string name = component->string();
    const bool last = std::next(component) == relative.end();
    // resolve yields no such names, but this method takes any path: /a/b/../x passes inside() for
    // /a/b, and its ".." is stopped here.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
      ::close(fd);
      return std::nullopt;
    }
    // O_NONBLOCK: a FIFO put in the file's place must not hold the opener.
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (last ? O_NONBLOCK : O_DIRECTORY);
    // Opened relative to the parent's descriptor, so replacing a directory already passed does not
    // redirect the walk.
    const int next = ::openat(fd, name.c_str(), flags);
    ::close(fd);
    if (next < 0) return std::nullopt;
    fd = next;
    ++component;
  }
  // Asks the open descriptor, not the path, so type and size belong to the very file that is
  // returned.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  const int status = ::fcntl(fd, F_GETFL);
  // The flag was needed for the open alone; the descriptor is handed out in blocking mode.
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return File(fd, real, static_cast<std::uint64_t>(info.st_size));
}

std::optional<RenderFolders::File> RenderFolders::open(const std::string& url) const {
  const auto real = resolve(url);
  if (!real) return std::nullopt;
  return open_file(*real);
}

}  // namespace nova::web
