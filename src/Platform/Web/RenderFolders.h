// The folders whose files pages may load, and the URLs that name those files. WebKitGTK cannot
// give a page read access to one folder only (and file access from file URLs would open every
// file), so rendered pages are loaded through Nova's own URI scheme, "nova-render", whose URLs
// name a registered folder by key: nova-render://<key>/<path inside the folder>. A URL is served
// only when its path, with "..", percent escapes and symbolic links resolved, is a regular file
// inside that folder; the file is then opened along that resolved path without following any
// link, so a link put in its place after the check is not followed either.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace nova::web {

inline constexpr const char* kRenderScheme = "nova-render";

class RenderFolders {
 public:
  // The process's folders (the ones the scheme serves).
  static RenderFolders& shared();

  // Registers `folder` (resolved now) under `key`: lower-case letters, digits and "-". Returns
  // false for a bad key or a folder that does not exist. A key registered again is replaced.
  bool add(const std::string& key, const std::filesystem::path& folder);
  void remove(const std::string& key);
  void clear();

  // The URL of a file inside a registered folder (its path percent-encoded), or nothing.
  std::optional<std::string> url_for(const std::filesystem::path& file) const;
  // The real path of the regular file a URL of the scheme names, or nothing when the URL is
  // not one, names no registered folder, or resolves to anything but a regular file inside
  // that folder (a parent folder, a link out, a directory, a device).
  std::optional<std::filesystem::path> resolve(const std::string& url) const;

  // An open regular file (read only); closed with the object unless released.
  class File {
   public:
    File(int fd, std::filesystem::path path, std::uint64_t size) : fd_(fd), path_(std::move(path)), size_(size) {}
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();
    int fd() const { return fd_; }
    // The descriptor, now the caller's to close.
    int release();
    const std::filesystem::path& path() const { return path_; }
    std::uint64_t size() const { return size_; }

   private:
    int fd_ = -1;
    std::filesystem::path path_;
    std::uint64_t size_ = 0;
  };

  // Opens what `resolve` gave: each component below the registered folder is opened without
  // following a symbolic link, the folder must still be the one registered (same device and
  // inode), and the last component a regular file. Nothing when the path is not inside a
  // registered folder or anything on the way has changed since.
  std::optional<File> open_file(const std::filesystem::path& real) const;
  // resolve, then open_file.
  std::optional<File> open(const std::string& url) const;

 private:
  struct Folder {
    std::filesystem::path path;
    dev_t device = 0;
    ino_t inode = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Folder> folders_;
};

}  // namespace nova::web
