/*
 * Builds the network avatar settings from the environment and a private key file, and keeps one
 * process-wide set of them. load starts from the struct's defaults, overrides them field by field,
 * trims the addresses and warns about refused ones. A refused address stays in the settings; the
 * enabled checks are what keep its service from being asked. shared and set_shared reach the same
 * pointer under g_mutex, and shared returns a copy, so a later replacement does not alter settings
 * a caller already holds.
 */
#include "Contacts/Avatars/VLMAvatarSettings.h"

#include "BuildSettings.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Google/GoogleEndpoints.h"
#include "Platform/System/XdgFolders.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

namespace {

constexpr const char* kGroup = "avatars";

struct KeyFileRelease {
  void operator()(GKeyFile* file) const { g_key_file_unref(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileRelease>;

// The file, when it may be trusted with a secret.
KeyFilePtr open_private_key_file(const std::filesystem::path& file) {
  struct stat info {};
  // A file that cannot be examined, a missing one included, is passed over without a log line; the
  // environment and the defaults still apply.
  if (::stat(file.c_str(), &info) != 0) return nullptr;
  // Any permission bit for group or others refuses the file, not only the read bits: 0600 and 0400
  // pass, 0640 and 0601 do not.
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    log_warn("avatar settings ignored: " + file.string() + " may be read by others (it must be mode 0600)");
    return nullptr;
  }
  KeyFilePtr keys(g_key_file_new());
  GError* error = nullptr;
  if (!g_key_file_load_from_file(keys.get(), file.c_str(), G_KEY_FILE_NONE, &error)) {
    log_warn("avatar settings ignored: " + file.string() + ": " + (error ? error->message : "unreadable"));
    g_clear_error(&error);
    return nullptr;
  }
  return keys;
}

// Accepts null keys, so load can go on when the file was absent or refused. A missing group or key
// also gives nothing.
std::optional<std::string> file_value(GKeyFile* keys, const char* key) {
  if (!keys) return std::nullopt;
  gchar* value = g_key_file_get_string(keys, kGroup, key, nullptr);
  if (!value) return std::nullopt;
  std::string text = value;
  g_free(value);
  return text;
}

// A variable that is set but empty counts as not given, so the file is asked next. An empty value
// in the file does replace the default.
void read(std::string& field, const char* environment, GKeyFile* keys, const char* key) {
  if (const char* value = std::getenv(environment); value && *value) {
    field = value;
  } else if (std::optional<std::string> value = file_value(keys, key)) {
    field = *value;
  }
}

bool is_loopback_host(const std::string& host) {
  return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

std::mutex g_mutex;
// Hold g_mutex while using the returned reference, because it is the shared pointer itself. The
// first call loads the default file, even when that call comes from set_shared.
std::shared_ptr<VLMAvatarSettings>& current() {
  static std::shared_ptr<VLMAvatarSettings> settings =
      std::make_shared<VLMAvatarSettings>(VLMAvatarSettings::load(VLMAvatarSettings::default_file()));
  return settings;
}

}  // namespace

bool VLMAvatarSettings::address_allowed(const std::string& address) {
  const std::string origin = nova::google::url_origin(address);  // "scheme://host:port", lower case
  if (origin.rfind("https://", 0) == 0) return true;
  if (origin.rfind("http://", 0) != 0) return false;
  const std::string authority = origin.substr(7);
  // The last colon is the one before the port: "[::1]:8080" is cut to "[::1]". This relies on the
  // origin carrying a port, since a bare "[::1]" would be cut inside its brackets.
  const auto colon = authority.rfind(':');
  return is_loopback_host(authority.substr(0, colon));
}

bool VLMAvatarSettings::gravatar_enabled() const { return address_allowed(gravatar_address); }

bool VLMAvatarSettings::icon_service_enabled() const {
  return address_allowed(icon_service_address) && !credential_header.empty() && !credential_user.empty() &&
         !credential_secret.empty();
}

VLMAvatarSettings VLMAvatarSettings::load(const std::filesystem::path& file) {
  KeyFilePtr keys = open_private_key_file(file);
  VLMAvatarSettings settings;
  read(settings.gravatar_address, "NOVA_GRAVATAR_URL", keys.get(), "gravatar_url");
  read(settings.icon_service_address, "NOVA_ICON_SERVICE_URL", keys.get(), "icon_service_url");
  read(settings.credential_header, "NOVA_ICON_SERVICE_HEADER", keys.get(), "icon_service_header");
  read(settings.credential_user, "NOVA_ICON_SERVICE_USER", keys.get(), "icon_service_user");
  read(settings.credential_secret, "NOVA_ICON_SERVICE_SECRET", keys.get(), "icon_service_secret");
  while (!settings.gravatar_address.empty() && settings.gravatar_address.back() == '/') settings.gravatar_address.pop_back();
  // Request paths such as "/api/big" are appended to this address, so a slash left here would be
  // doubled.
  while (!settings.icon_service_address.empty() && settings.icon_service_address.back() == '/') {
    settings.icon_service_address.pop_back();
  }
  if (!settings.gravatar_address.empty() && !address_allowed(settings.gravatar_address)) {
    log_warn("gravatar_url is neither https nor loopback http; Gravatar is not asked");
  }
  if (!settings.icon_service_address.empty() && !address_allowed(settings.icon_service_address)) {
    log_warn("icon_service_url is neither https nor loopback http; the icon service is not asked");
  }
  return settings;
}

std::filesystem::path VLMAvatarSettings::default_file() {
  return nova::xdg::config_home() / nova::build::app_id / "avatar-services.ini";
}

VLMAvatarSettings VLMAvatarSettings::shared() {
  std::lock_guard lock(g_mutex);
  return *current();
}

void VLMAvatarSettings::set_shared(VLMAvatarSettings settings) {
  std::lock_guard lock(g_mutex);
  current() = std::make_shared<VLMAvatarSettings>(std::move(settings));
}
