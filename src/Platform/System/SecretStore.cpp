#include "Platform/System/SecretStore.h"

#include "BuildSettings.h"

#include <glib.h>
#include <libsecret/secret.h>
#include <openssl/rand.h>

#include <mutex>

namespace nova::secrets {
namespace {

const SecretSchema* schema() {
  static const SecretSchema value = {
      "org.novamail.Nova.Secret",
      SECRET_SCHEMA_NONE,
      {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &value;
}

[[noreturn]] void fail_secret(GError* error) {
  std::string detail = error ? error->message : "unknown failure";
  if (error) g_error_free(error);
  throw SecretServiceUnavailable(detail);
}

std::string to_hex(const std::array<std::uint8_t, 32>& key) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (auto b : key) {
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
  }
  return text;
}

std::optional<std::array<std::uint8_t, 32>> from_hex(const std::string& text) {
  if (text.size() != 64) return std::nullopt;
  std::array<std::uint8_t, 32> key{};
  for (size_t i = 0; i < 32; ++i) {
    int high = g_ascii_xdigit_value(text[2 * i]);
    int low = g_ascii_xdigit_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return key;
}

}  // namespace

std::optional<std::string> lookup(const std::string& name) {
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "application", build::app_id, "name",
                                              name.c_str(), nullptr);
  if (error) fail_secret(error);
  if (!secret) return std::nullopt;
  std::string value(secret);
  secret_password_free(secret);
  return value;
}

void store(const std::string& name, const std::string& label, const std::string& secret) {
  GError* error = nullptr;
  gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                               nullptr, &error, "application", build::app_id, "name", name.c_str(),
                                               nullptr);
  if (error || !stored) fail_secret(error);
}

bool clear(const std::string& name) {
  GError* error = nullptr;
  gboolean removed =
      secret_password_clear_sync(schema(), nullptr, &error, "application", build::app_id, "name", name.c_str(), nullptr);
  if (error) fail_secret(error);
  return removed;
}

std::array<std::uint8_t, 32> application_key(const std::string& name) {
  static std::mutex mutex;  // one maker at a time, so two threads never store two different keys
  std::lock_guard lock(mutex);
  if (auto stored = lookup(name)) {
    if (auto key = from_hex(*stored)) return *key;
    throw SecretServiceUnavailable("the stored key \"" + name + "\" is damaged");
  }
  std::array<std::uint8_t, 32> key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
    throw SecretServiceUnavailable("the system's random source failed");
  }
  std::string label = std::string(build::display_title) + " " + name;
  store(name, label, to_hex(key));
  return key;
}

}  // namespace nova::secrets
