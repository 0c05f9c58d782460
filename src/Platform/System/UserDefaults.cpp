#include "Platform/System/UserDefaults.h"

#include "BuildSettings.h"
#include "Platform/System/PrivateFile.h"
#include "Platform/System/PrivateFolder.h"
#include "Platform/System/XdgFolders.h"

#include <glib.h>

#include <map>
#include <mutex>
#include <system_error>

namespace nova {
namespace {
constexpr const char* kGroup = "defaults";
// What g_key_file_save_to_file would ask for: a consistent replacement of an existing file.
constexpr auto kSaveFlags = GFileSetContentsFlags(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_ONLY_EXISTING);
}

struct UserDefaults::Impl {
  std::filesystem::path file;
  mutable std::mutex mutex;
  GKeyFile* keys = g_key_file_new();
  std::map<std::string, std::string> registered;
  bool dirty = false;

  ~Impl() { g_key_file_free(keys); }

  std::optional<std::string> raw(const std::string& key) const {
    if (gchar* value = g_key_file_get_string(keys, kGroup, key.c_str(), nullptr)) {
      std::string text(value);
      g_free(value);
      return text;
    }
    if (auto it = registered.find(key); it != registered.end()) return it->second;
    return std::nullopt;
  }
};

UserDefaults::UserDefaults(std::filesystem::path file) : impl_(std::make_unique<Impl>()) {
  impl_->file = std::move(file);
  narrow_to_owner(impl_->file);  // a file an older run left readable to others
  g_key_file_load_from_file(impl_->keys, impl_->file.c_str(), G_KEY_FILE_NONE, nullptr);
}

UserDefaults::~UserDefaults() {
  if (impl_->dirty) synchronize();
}

UserDefaults& UserDefaults::standard() {
  static UserDefaults defaults(xdg::config_home() / build::app_id / "user-defaults.ini");
  return defaults;
}

int64_t UserDefaults::integer_for_key(const std::string& key) const {
  std::lock_guard lock(impl_->mutex);
  auto text = impl_->raw(key);
  if (!text) return 0;
  gint64 value = 0;
  if (!g_ascii_string_to_signed(text->c_str(), 10, G_MININT64, G_MAXINT64, &value, nullptr)) return 0;
  return value;
}

void UserDefaults::set_integer(const std::string& key, int64_t value) { set_string(key, std::to_string(value)); }

std::optional<std::string> UserDefaults::string_for_key(const std::string& key) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->raw(key);
}

void UserDefaults::set_string(const std::string& key, const std::string& value) {
  std::lock_guard lock(impl_->mutex);
  g_key_file_set_string(impl_->keys, kGroup, key.c_str(), value.c_str());
  impl_->dirty = true;
}

std::optional<double> UserDefaults::double_for_key(const std::string& key) const {
  std::lock_guard lock(impl_->mutex);
  auto text = impl_->raw(key);
  if (!text) return std::nullopt;
  gchar* end = nullptr;
  double value = g_ascii_strtod(text->c_str(), &end);
  if (end == text->c_str()) return std::nullopt;
  return value;
}

void UserDefaults::set_double(const std::string& key, double value) {
  char buffer[G_ASCII_DTOSTR_BUF_SIZE];
  set_string(key, g_ascii_dtostr(buffer, sizeof buffer, value));
}

bool UserDefaults::bool_for_key(const std::string& key) const {
  std::lock_guard lock(impl_->mutex);
  auto text = impl_->raw(key);
  return text && (*text == "true" || *text == "1");
}

void UserDefaults::set_bool(const std::string& key, bool value) { set_string(key, value ? "true" : "false"); }

std::optional<UserDefaults::Date> UserDefaults::date_for_key(const std::string& key) const {
  std::optional<std::string> text = string_for_key(key);
  if (!text) return std::nullopt;
  GDateTime* parsed = g_date_time_new_from_iso8601(text->c_str(), nullptr);
  if (!parsed) return std::nullopt;
  const auto since_epoch = std::chrono::seconds(g_date_time_to_unix(parsed)) +
                           std::chrono::microseconds(g_date_time_get_microsecond(parsed));
  g_date_time_unref(parsed);
  return Date(std::chrono::duration_cast<Date::duration>(since_epoch));
}

void UserDefaults::set_date(const std::string& key, Date value) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(value.time_since_epoch()).count();
  // Whole seconds rounded down, so that a date before 1970 keeps a positive fraction.
  const gint64 seconds = micros >= 0 ? micros / 1'000'000 : -((-micros + 999'999) / 1'000'000);
  const gint64 fraction = micros - seconds * 1'000'000;
  GDateTime* utc = g_date_time_new_from_unix_utc(seconds);
  if (!utc) return;  // outside the years 1 to 9999
  gchar* whole = g_date_time_format(utc, "%Y-%m-%dT%H:%M:%S");
  g_date_time_unref(utc);
  char text[64];
  g_snprintf(text, sizeof text, "%s.%06" G_GINT64_FORMAT "Z", whole, fraction);
  g_free(whole);
  set_string(key, text);
}

void UserDefaults::register_default(const std::string& key, const std::string& value) {
  std::lock_guard lock(impl_->mutex);
  impl_->registered[key] = value;
}

void UserDefaults::remove(const std::string& key) {
  std::lock_guard lock(impl_->mutex);
  g_key_file_remove_key(impl_->keys, kGroup, key.c_str(), nullptr);
  impl_->dirty = true;
}

bool UserDefaults::synchronize() {
  std::lock_guard lock(impl_->mutex);
  try {
    make_owner_only_folder(impl_->file.parent_path());
  } catch (const std::system_error&) {
    return false;
  }
  gsize length = 0;
  gchar* data = g_key_file_to_data(impl_->keys, &length, nullptr);
  // Written to a temporary file, owner-only, and renamed over the old one.
  const bool saved = data && g_file_set_contents_full(impl_->file.c_str(), data, static_cast<gssize>(length),
                                                      kSaveFlags, 0600, nullptr);
  g_free(data);
  if (saved) impl_->dirty = false;
  return saved;
}

bool UserDefaults::synchronize_if_changed() {
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->dirty) return true;
  }
  return synchronize();
}

const std::filesystem::path& UserDefaults::file() const { return impl_->file; }

}  // namespace nova
