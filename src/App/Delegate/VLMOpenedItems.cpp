#include "App/Delegate/VLMOpenedItems.h"

#include <glib.h>

namespace VLMOpenedItems {

std::vector<std::filesystem::path> collect_opened_urls(const std::vector<std::string>& urls) {
  std::vector<std::filesystem::path> paths;
  for (const std::string& url : urls) {
    gchar* scheme = g_uri_parse_scheme(url.c_str());
    const bool file_url = scheme && g_ascii_strcasecmp(scheme, "file") == 0;
    g_free(scheme);
    if (!file_url) continue;
    if (gchar* path = g_filename_from_uri(url.c_str(), nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  return paths;
}

std::shared_ptr<VLMComposerInfoBag> composer_bag(const std::vector<std::filesystem::path>& paths) {
  auto bag = std::make_shared<VLMComposerInfoBag>();
  for (const auto& path : paths) {
    bag->ci_attachments.push_back(VLMComposerAttachment::init_with_url(path, false, true));
  }
  return bag;
}

}  // namespace VLMOpenedItems
