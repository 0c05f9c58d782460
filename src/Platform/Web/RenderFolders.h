// The folders whose files pages may load, and the URLs that name those files. WebKitGTK cannot
// give a page read access to one folder only (and file access from file URLs would open every
// file), so rendered pages are loaded through Nova's own URI scheme, "nova-render", whose URLs
// name a registered folder by key: nova-render://<key>/<path inside the folder>. A URL is served
// only when its path, with "..", percent escapes and symbolic links resolved, is a regular file
// inside that folder.
#pragma once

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

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::filesystem::path> folders_;
};

}  // namespace nova::web
