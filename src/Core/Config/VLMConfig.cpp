/*
 * Fills the record of what is running and where its files live. setup logs the title, lets
 * setup_paths build the folder tree and then reads the identity of device and application;
 * read_settings is a separate step that takes the tunable limits from the user defaults.
 * app_display_title must be set before setup, because it is logged there and names the data folder
 * when no folder name is given. File system failures leave setup_paths as a VLMError.
 */
#include "Core/Config/VLMConfig.h"

#include "BuildSettings.h"
#include "Core/Config/VLMAppDisplayTitle.h"
#include "Core/Errors/VLMError.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/System/DeviceInfo.h"
#include "Platform/System/PrivateFolder.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/System/XdgFolders.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Keeps the system's number and text under one fixed domain, so that callers handle a single error
// type. A refused folder on Linux, for example, has code 13 and its text starts with
// "std::filesystem 13: ".
VLMError file_system_error(const std::system_error& error) {
  return VLMError::foreign("std::filesystem", error.code().value(), error.what());
}

// Every folder of the tree is Nova's own and holds mail: owner-only, also when an older run
// left it wider.
std::string create_folder(const fs::path& folder) {
  nova::make_owner_only_folder(folder);
  return folder.string();
}

void remove_folder(const fs::path& folder) {
  // symlink_status looks at the entry itself, so a link whose target is gone still counts as
  // present. remove_all then deletes the link and leaves its target alone.
  if (fs::exists(fs::symlink_status(folder))) fs::remove_all(folder);
}

}  // namespace

VLMConfig& VLMConfig::shared() {
  // Made on the first call, which the language guards against two threads at once, and never
  // deleted, so that code running during exit can still read it.
  static VLMConfig* config = new VLMConfig();
  return *config;
}

VLMConfig::VLMConfig() : app_system_temp_path(nova::private_temp_folder_path().string()) {}

void VLMConfig::setup(VLMEnvironment env, const std::optional<std::string>& folder_name) {
  environment = env;
  log_info(app_display_title + " " + std::string(case_name(env)));
  // Runs before the device and application fields are read: when it throws, those fields keep
  // their earlier values while environment is already the new one.
  setup_paths(folder_name);
  device_type = DeviceType::mac;
  device_model = read_device_model();
  serial_number = read_platform_uuid();
  host_name = nova::device::host_name();
  os_version = nova::device::os_version();
  os_system = nova::device::os_system();
  app_version = nova::build::app_version;
  app_short_version = nova::build::app_short_version;
  app_id = nova::build::app_id;
  // Absent values are written as empty text, so one unknown field does not cost the rest of the
  // line.
  log_verbose(std::string(raw_value(env)) + " - " + app_id.value_or("") + ":" + app_version.value_or("") + " " +
              os_system.value_or("") + ":" + os_version.value_or("") + " " + serial_number.value_or("") + " " +
              device_model.value_or("") + " " + host_name.value_or(""));
}

void VLMConfig::setup_paths(const std::optional<std::string>& folder_name) {
  try {
    // The title stands in only when folder_name is absent; an empty string is used as given. The
    // name must be relative, because joining an absolute path would discard the data folder in
    // front of it.
    fs::path app = nova::xdg::data_home() / folder_name.value_or(app_display_title);
    log_info("path " + app.string());
    app_path = create_folder(app);

    app_data_path = create_folder(app / "Database");
    app_file_path = create_folder(app / "Files");
    pref_path = create_folder(app / "Preferences");
    app_icons_path = create_folder(app / "Icons");

    // The whole folder goes, not just the current version's, so what other versions left behind
    // disappears too. With version "1" the tree is then rebuilt as Render/1/Icons and
    // Render/1/Assets. The composer and signature folders below follow the same pattern.
    remove_folder(app / "Render");
    app_render_path = create_folder(app / "Render" / html_render_version);
    app_render_icon_path = create_folder(fs::path(*app_render_path) / "Icons");
    app_render_assets_path = create_folder(fs::path(*app_render_path) / "Assets");

    remove_folder(app / "RenderComposer");
    app_html_composer_path = create_folder(app / "RenderComposer" / html_composer_version);
    app_composer_assets_path = create_folder(fs::path(*app_html_composer_path) / "Assets");

    remove_folder(app / "RenderSignature");
    app_html_signature_path = create_folder(app / "RenderSignature" / html_signature_version);
    app_signature_assets_path = create_folder(fs::path(*app_html_signature_path) / "Assets");

    // Cached attachments hold mail: the temporary folder must be ours alone.
    app_system_temp_path = nova::make_private_temp_folder(app_system_temp_path).string();
    // Must follow the assignment above, which may have replaced the path that the constructor
    // chose.
    fs::path attach_cache = fs::path(app_system_temp_path) / "AttachCache";
    nova::ensure_private_folder(attach_cache);
    app_attach_cache_path = attach_cache.string();

    // Emptied at each setup, so nothing may be kept here from one run to the next.
    remove_folder(app / "tmp");
    app_custom_temp_path = create_folder(app / "tmp");
  } catch (const std::system_error& error) {
    // std::filesystem::filesystem_error derives from std::system_error and so arrives here too;
    // exceptions of other types pass through unchanged.
    throw file_system_error(error);
  }
}

void VLMConfig::read_settings(const nova::UserDefaults& defaults) {
  extended_test = defaults.bool_for_key(extended_test_key);
  const std::int64_t calendar_limit = defaults.integer_for_key(calendar_size_limit_key);
  // The sign is tested before the cast because a negative number would turn into a huge unsigned
  // limit. A stored 0 or -5 gives 1048576, a stored 2000000 is kept.
  calendar_size_limit = calendar_limit > 0 ? static_cast<std::uint64_t>(calendar_limit) : default_calendar_size_limit;
  const std::int64_t nesting = defaults.integer_for_key(html_max_nesting_key);
  html_max_nesting = nesting > 0 ? static_cast<std::size_t>(nesting) : default_html_max_nesting;
}

// Skips empty pieces, takes the first one with text and drops its digits: "MacBookPro18,3" gives
// "MacBookPro", and ",,Mac14,2" gives "Mac". An absent model, an empty one or one of commas alone
// gives nothing.
std::optional<std::string> VLMConfig::device_family_of(const std::optional<std::string>& model) {
  if (!model) return std::nullopt;
  std::string_view text = *model;
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    if (comma > start) {
      std::string family;
      for (char c : text.substr(start, comma - start)) {
        // isdigit is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes; hence the cast.
        if (!std::isdigit(static_cast<unsigned char>(c))) family += c;
      }
      // A piece made of digits alone returns an empty string, which is not the same as no family.
      return family;
    }
    start = comma + 1;
  }
  return std::nullopt;
}

std::optional<std::string> VLMConfig::device_family() const { return device_family_of(device_model); }

std::optional<std::string> VLMConfig::read_device_model() const { return nova::device::product_name(); }

std::optional<std::string> VLMConfig::read_platform_uuid() const {
  return nova::device::app_specific_machine_uuid(nova::build::app_id);
}
