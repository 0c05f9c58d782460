// What the running application is and where it keeps its files: the environment, the identity
// of the device and of the application, and the path of every folder Nova writes to.
#pragma once

#include "Core/Config/VLMEnvironment.h"

#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>

namespace nova {
class UserDefaults;
}

class VLMConfig {
 public:
  // The one instance that the application sets up at start and every part reads.
  static VLMConfig& shared();
  // A separate record (tests build their own).
  VLMConfig();

  bool notification_user_permission_enabled = false;
  std::optional<VLMEnvironment> environment;
  std::optional<DeviceType> device_type;
  std::optional<std::string> apn_token;
  std::optional<std::string> serial_number;
  std::optional<std::string> app_version;
  std::optional<std::string> app_short_version;
  std::optional<std::string> app_id;
  std::optional<std::string> host_name;
  std::optional<std::string> os_version;
  std::optional<std::string> os_system;
  std::optional<std::string> device_model;
  std::optional<std::string> app_path;
  std::optional<std::string> pref_path;
  std::optional<std::string> app_data_path;
  std::optional<std::string> app_file_path;
  std::optional<std::string> app_icons_path;
  std::optional<std::string> app_attach_cache_path;
  // The per-user private temporary folder (mode 0700): named when the record is made ("nova" in
  // $XDG_RUNTIME_DIR), or, without a runtime folder, made with a fresh name by setup_paths.
  std::string app_system_temp_path;
  std::optional<std::string> app_custom_temp_path;
  std::optional<std::string> app_html_composer_path;
  std::string html_composer_version = "1";
  std::optional<std::string> app_composer_assets_path;
  std::optional<std::string> app_html_signature_path;
  std::string html_signature_version = "1";
  std::optional<std::string> app_signature_assets_path;
  std::optional<std::string> app_render_path;
  std::string html_render_version = "1";
  std::optional<std::string> app_render_icon_path;
  std::optional<std::string> app_render_assets_path;
  // Shows the diagnostic entries of the menus (thread info, the viewer's render folders); the
  // user-defaults key extended_test_key, off unless set.
  bool extended_test = false;
  static constexpr const char* extended_test_key = "extended_test";
  // The largest calendar attachment read as a calendar, in bytes (a larger one stays an ordinary
  // attachment); the user-defaults key calendar_size_limit_key, 1 MiB unless set to a positive
  // number.
  static constexpr std::uint64_t default_calendar_size_limit = 1024 * 1024;
  std::uint64_t calendar_size_limit = default_calendar_size_limit;
  static constexpr const char* calendar_size_limit_key = "calendar_size_limit";
  // How deeply a message may nest its HTML elements and still be shown as written (deeper mail,
  // which would take the parser minutes, shows its text); the user-defaults key
  // html_max_nesting_key, 512 unless set to a positive number.
  static constexpr std::size_t default_html_max_nesting = 512;
  std::size_t html_max_nesting = default_html_max_nesting;
  static constexpr const char* html_max_nesting_key = "html_max_nesting";

  // Fills the record and builds the folder tree. Throws VLMError (the file system's error)
  // when a folder cannot be removed or created; the fields set before the failure stay set.
  void setup(VLMEnvironment env, const std::optional<std::string>& folder_name);
  // Builds the folder tree inside the user's data folder and sets the path fields.
  void setup_paths(const std::optional<std::string>& folder_name);

  // Reads the settings kept in the user defaults.
  void read_settings(const nova::UserDefaults& defaults);

  // The model family: the first comma-separated piece of the device model without its digits.
  std::optional<std::string> device_family() const;
  std::optional<std::string> read_device_model() const;
  std::optional<std::string> read_platform_uuid() const;

  // The family rule on any model text (exposed for tests).
  static std::optional<std::string> device_family_of(const std::optional<std::string>& model);
};
