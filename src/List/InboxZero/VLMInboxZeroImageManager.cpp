#include "List/InboxZero/VLMInboxZeroImageManager.h"

#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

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

}  // namespace

VLMInboxZeroImageManager& VLMInboxZeroImageManager::shared() {
  static VLMInboxZeroImageManager manager{fs::path(NOVA_INBOX_ZERO_RESOURCES)};
  return manager;
}

VLMInboxZeroImageManager::VLMInboxZeroImageManager(fs::path resource_folder, Today today)
    : resource_folder_(std::move(resource_folder)), today_(today ? std::move(today) : Today(local_day_of_year)) {}

int VLMInboxZeroImageManager::local_day_of_year() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_yday + 1;
}

void VLMInboxZeroImageManager::load_index() {
  std::ifstream file(resource_folder_ / index_name, std::ios::binary);
  if (!file) return;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string entry = trimmed(line);
    if (!entry.empty()) lines.push_back(std::move(entry));
  }
  if (file.bad()) return;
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
  std::vector<fs::path> pictures;
  for (fs::directory_iterator it(resource_folder_, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename() != index_name) pictures.push_back(it->path());
  if (ec || pictures.empty()) return std::nullopt;
  static thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, pictures.size() - 1);
  return pictures[pick(generator)].string();
}

void vlm_prepare_inbox_zero() {
  VLMInboxZeroImageManager& manager = VLMInboxZeroImageManager::shared();
  manager.load_index();
  manager.prepare_cache(VLMConfig::shared().app_path);
}
