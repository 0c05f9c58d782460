/*
 * Serves viewer files from the GResource bundle linked into the program. A bare file name is
 * looked up in an index, made by walking the bundle's folders, that gives the full resource path;
 * the bytes are then read at that path. The bundle and the index are static locals, set up by the
 * first lookup and shared by later ones.
 */
#include "Core/Errors/VLMError.h"
#include "Platform/System/StaticResource.h"
#include "Viewer/Html/VLMResourceSource.h"

#include <gio/gio.h>

#include <mutex>
#include <unordered_map>
#include <vector>

extern "C" void nova_viewer_resources_register_resource(void);
extern "C" GResource* nova_viewer_resources_get_resource(void);

namespace {

// The bundle, registered and loaded on first use (once, from any thread).
GResource* bundle() {
  static GResource* const resource =
      nova::load_static_resource(nova_viewer_resources_register_resource, nova_viewer_resources_get_resource);
  return resource;
}

// The closing slash is needed, as child names are appended straight to it.
constexpr const char* bundle_root = "/org/novamail/Nova/Viewer/";

// File name to resource path, for every file below the root.
std::unordered_map<std::string, std::string> index_bundle() {
  std::unordered_map<std::string, std::string> index;
  std::vector<std::string> folders{bundle_root};
  while (!folders.empty()) {
    const std::string folder = folders.back();
    folders.pop_back();
    gchar** children = g_resource_enumerate_children(bundle(), folder.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!children) continue;
    for (gchar** child = children; *child; ++child) {
      const std::string name = *child;
      // GResource marks a subfolder with a trailing slash, so folder + name is again a folder to
      // walk: "img/" gives "/org/novamail/Nova/Viewer/img/".
      if (!name.empty() && name.back() == '/') {
        folders.push_back(folder + name);
      } else {
        // The key leaves out the folder, so of two files with one name in different folders the
        // one met first is kept: emplace does not overwrite.
        index.emplace(name, folder + name);
      }
    }
    g_strfreev(children);
  }
  return index;
}

class BundleResources final : public VLMResourceSource {
 public:
  std::optional<std::string> read(const std::string& file_name) const override {
    const std::optional<std::string> path = locate(file_name);
    if (!path) return std::nullopt;
    GError* error = nullptr;
    GBytes* bytes = g_resource_lookup_data(bundle(), path->c_str(),
                                           G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
    if (!bytes) {
      // Built before g_error_free, because the message belongs to the error.
      VLMError failure = VLMError::foreign("GResource", error ? error->code : 0, error ? error->message : *path);
      if (error) g_error_free(error);
      throw failure;
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // GLib may give null data for an empty file, and a string must not be built from null.
    std::string text(data ? data : "", size);
    g_bytes_unref(bytes);
    return text;
  }

  std::optional<std::string> locate(const std::string& file_name) const override {
    static const std::unordered_map<std::string, std::string> index = index_bundle();
    const auto found = index.find(file_name);
    if (found == index.end()) return std::nullopt;
    return found->second;
  }
};

}  // namespace

std::unique_ptr<VLMResourceSource> vlm_bundle_resources() { return std::make_unique<BundleResources>(); }
