#include "List/InboxZero/VLMInboxZeroImageManager.h"

#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/System/StaticResource.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

extern "C" void nova_inbox_zero_resources_register_resource(void);
extern "C" GResource* nova_inbox_zero_resources_get_resource(void);

namespace {

constexpr const char* folder_name = "InboxZeroImages";
constexpr const char* index_name = "index.txt";

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string trimmed(const std::string& line) {
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

constexpr const char* bundle_folder = "resource:///org/novamail/Nova/InboxZeroImages";

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using FileRef = std::unique_ptr<GFile, GObjectUnref>;

// A child's path when it is a file, else its location ("resource:///...").
std::string location_of(GFile* file) {
  gchar* path = g_file_get_path(file);
  gchar* text = path ? path : g_file_get_uri(file);
  std::string location = text;
  g_free(text);
  return location;
}

}  // namespace

VLMInboxZeroImageManager& VLMInboxZeroImageManager::shared() {
  static VLMInboxZeroImageManager manager = bundled();
  return manager;
}

VLMInboxZeroImageManager VLMInboxZeroImageManager::bundled(Today today) {
  // Registered before any lookup, from whichever thread comes first.
  nova::load_static_resource(nova_inbox_zero_resources_register_resource, nova_inbox_zero_resources_get_resource);
  return VLMInboxZeroImageManager(BundleFolder{}, std::move(today));
}

VLMInboxZeroImageManager::VLMInboxZeroImageManager(BundleFolder, Today today)
    : resource_folder_(bundle_folder), today_(today ? std::move(today) : Today(local_day_of_year)) {}

VLMInboxZeroImageManager::VLMInboxZeroImageManager(fs::path resource_folder, Today today)
    : today_(today ? std::move(today) : Today(local_day_of_year)) {
  FileRef folder(g_file_new_for_path(resource_folder.c_str()));
  gchar* uri = g_file_get_uri(folder.get());
  resource_folder_ = uri;
  g_free(uri);
}

int VLMInboxZeroImageManager::local_day_of_year() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_yday + 1;
}

void VLMInboxZeroImageManager::load_index() {
  FileRef folder(g_file_new_for_uri(resource_folder_.c_str()));
  FileRef file(g_file_get_child(folder.get(), index_name));
  gchar* contents = nullptr;
  gsize size = 0;
  if (!g_file_load_contents(file.get(), nullptr, &contents, &size, nullptr, nullptr)) return;
  const std::string text(contents, size);
  g_free(contents);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string entry = trimmed(line);
    if (!entry.empty()) lines.push_back(std::move(entry));
  }
  image_cache_index_ = std::move(lines);
}

void VLMInboxZeroImageManager::prepare_cache(const std::optional<std::string>& app_path) {
  if (!app_path) return;
  const fs::path cache = fs::path(*app_path) / folder_name;
  std::error_code ec;
  fs::create_directories(cache, ec);
  if (ec || !fs::is_directory(cache)) {
    log_error("create inbox zero path " + (ec ? ec.message() : std::string("not a folder")) + ": " + cache.string());
    return;
  }
  image_cache_path_ = cache.string();
}

std::optional<std::string> VLMInboxZeroImageManager::image_name_of_the_day() const {
  char key[8];
  std::snprintf(key, sizeof key, "%03d", today_() % 366);
  const std::string wanted = lower(key);
  for (const std::string& entry : image_cache_index_)
    if (lower(entry).rfind(wanted, 0) == 0) return entry;
  return std::nullopt;
}

std::optional<std::string> VLMInboxZeroImageManager::current_image() const {
  const std::optional<std::string> name = image_name_of_the_day();
  std::error_code ec;
  if (name && image_cache_path_) {
    const fs::path cached = fs::path(*image_cache_path_) / *name;
    if (fs::exists(cached, ec)) return cached.string();
  }
  FileRef folder(g_file_new_for_uri(resource_folder_.c_str()));
  GFileEnumerator* children = g_file_enumerate_children(folder.get(), G_FILE_ATTRIBUTE_STANDARD_NAME,
                                                        G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  if (!children) return std::nullopt;
  std::vector<std::string> pictures;
  bool listed = true;
  for (;;) {
    GError* error = nullptr;
    GFileInfo* info = g_file_enumerator_next_file(children, nullptr, &error);
    if (!info) {
      if (error) {
        listed = false;
        g_error_free(error);
      }
      break;
    }
    const std::string name = g_file_info_get_name(info);
    g_object_unref(info);
    if (name != index_name) pictures.push_back(name);
  }
  g_object_unref(children);
  if (!listed || pictures.empty()) return std::nullopt;
  static thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, pictures.size() - 1);
  FileRef picture(g_file_get_child(folder.get(), pictures[pick(generator)].c_str()));
  return location_of(picture.get());
}

void vlm_prepare_inbox_zero() {
  VLMInboxZeroImageManager& manager = VLMInboxZeroImageManager::shared();
  manager.load_index();
  manager.prepare_cache(VLMConfig::shared().app_path);
}
