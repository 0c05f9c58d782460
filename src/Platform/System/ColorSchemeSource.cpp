#include "Platform/System/ColorSchemeSource.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace nova::system {

std::optional<bool> color_scheme_override(const char* value) {
  if (!value) return std::nullopt;
  std::string text(value);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  if (text == "dark") return true;
  if (text == "light") return false;
  return std::nullopt;
}

bool portal_color_scheme_is_dark(std::uint32_t value) { return value == 1; }

bool gsettings_color_scheme_is_dark(std::string_view value) { return value == "prefer-dark"; }

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance_namespace = "org.freedesktop.appearance";
constexpr const char* scheme_key = "color-scheme";
constexpr int portal_timeout_ms = 2000;

// The uint32 inside a value that may be wrapped in variants (Read wraps it twice).
std::optional<std::uint32_t> unwrap_uint32(GVariant* value) {
  GVariant* current = g_variant_ref(value);
  while (g_variant_is_of_type(current, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(current);
    g_variant_unref(current);
    current = inner;
  }
  std::optional<std::uint32_t> answer;
  if (g_variant_is_of_type(current, G_VARIANT_TYPE_UINT32)) answer = g_variant_get_uint32(current);
  g_variant_unref(current);
  return answer;
}

class FixedSource final : public ColorSchemeSource {
 public:
  explicit FixedSource(bool dark) : dark_(dark) {}
  bool is_dark() override { return dark_; }
  void set_changed_handler(std::function<void()>) override {}

 private:
  bool dark_;
};

class DesktopSource final : public ColorSchemeSource {
 public:
  explicit DesktopSource(std::function<bool()> fallback) : fallback_(std::move(fallback)) {
    if (!read_portal()) read_gsettings();
  }
  ~DesktopSource() override {
    if (bus_ && subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    if (bus_) g_object_unref(bus_);
    if (settings_) {
      g_signal_handlers_disconnect_by_data(settings_, this);
      g_object_unref(settings_);
    }
  }

  bool is_dark() override {
    if (portal_dark_) return *portal_dark_;
    if (settings_) {
      gchar* value = g_settings_get_string(settings_, scheme_key);
      const bool dark = gsettings_color_scheme_is_dark(value ? value : "");
      g_free(value);
      return dark;
    }
    return fallback_ && fallback_();
  }
  void set_changed_handler(std::function<void()> changed) override { changed_ = std::move(changed); }

 private:
  bool read_portal() {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus_) return false;
    std::optional<std::uint32_t> value = call_portal("ReadOne");
    if (!value) value = call_portal("Read");
    if (!value) {
      g_object_unref(bus_);
      bus_ = nullptr;
      return false;
    }
    portal_dark_ = portal_color_scheme_is_dark(*value);
    subscription_ = g_dbus_connection_signal_subscribe(bus_, portal_name, settings_interface, "SettingChanged",
                                                       portal_path, appearance_namespace, G_DBUS_SIGNAL_FLAGS_NONE,
                                                       &DesktopSource::on_portal_signal, this, nullptr);
    return true;
  }

  std::optional<std::uint32_t> call_portal(const char* method) {
    GVariant* reply = g_dbus_connection_call_sync(bus_, portal_name, portal_path, settings_interface, method,
                                                  g_variant_new("(ss)", appearance_namespace, scheme_key), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, portal_timeout_ms, nullptr, nullptr);
    if (!reply) return std::nullopt;
    std::optional<std::uint32_t> value;
    if (g_variant_n_children(reply) == 1) {
      GVariant* child = g_variant_get_child_value(reply, 0);
      value = unwrap_uint32(child);
      g_variant_unref(child);
    }
    g_variant_unref(reply);
    return value;
  }

  static void on_portal_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self_pointer) {
    auto* self = static_cast<DesktopSource*>(self_pointer);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const gchar* name_space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
    const bool ours = std::string_view(name_space) == appearance_namespace && std::string_view(key) == scheme_key;
    std::optional<std::uint32_t> scheme = ours ? unwrap_uint32(value) : std::nullopt;
    g_variant_unref(value);
    if (!scheme) return;
    self->portal_dark_ = portal_color_scheme_is_dark(*scheme);
    if (self->changed_) self->changed_();
  }

  void read_gsettings() {
    GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
    if (!schemas) return;
    GSettingsSchema* schema = g_settings_schema_source_lookup(schemas, "org.gnome.desktop.interface", TRUE);
    if (!schema) return;
    const bool has_key = g_settings_schema_has_key(schema, scheme_key);
    g_settings_schema_unref(schema);
    if (!has_key) return;
    settings_ = g_settings_new("org.gnome.desktop.interface");
    g_signal_connect_swapped(settings_, "changed::color-scheme", G_CALLBACK(&DesktopSource::on_settings_changed),
                             this);
  }

  static void on_settings_changed(DesktopSource* self) {
    if (self->changed_) self->changed_();
  }

  std::function<bool()> fallback_;
  std::function<void()> changed_;
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  std::optional<bool> portal_dark_;
  GSettings* settings_ = nullptr;
};

}  // namespace

std::unique_ptr<ColorSchemeSource> make_desktop_color_scheme_source(std::function<bool()> fallback) {
  if (auto fixed = color_scheme_override(std::getenv("NOVA_COLOR_SCHEME"))) return std::make_unique<FixedSource>(*fixed);
  return std::make_unique<DesktopSource>(std::move(fallback));
}

}  // namespace nova::system
