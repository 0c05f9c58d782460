// Where the network avatar sources are reached, and the icon service's credential. Read at run
// time (never built in): each value from its environment variable, else from the file
// "avatar-services.ini" in the configuration folder (group [avatars]), which is refused as a
// whole when its group or others may read it or it belongs to another user. The credential is
// never logged.
//
//   NOVA_GRAVATAR_URL          gravatar_url          the Gravatar service
//   NOVA_ICON_SERVICE_URL      icon_service_url      the icon service
//   NOVA_ICON_SERVICE_HEADER   icon_service_header   the header that carries the credential
//   NOVA_ICON_SERVICE_USER     icon_service_user     the credential's user part
//   NOVA_ICON_SERVICE_SECRET   icon_service_secret   the credential's secret part
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

struct VLMAvatarSettings {
  std::string gravatar_address = "https://www.gravatar.com";
  std::string icon_service_address;
  std::string credential_header;
  std::string credential_user;
  std::string credential_secret;
  // The longest silence a request of these services may keep.
  std::chrono::milliseconds request_timeout{60000};

  // The Gravatar address is usable (see address_allowed).
  bool gravatar_enabled() const;
  // The icon service's address is usable and all three credential parts are given.
  bool icon_service_enabled() const;

  // An https address, or plain http to a loopback host (tests, the demo).
  static bool address_allowed(const std::string& address);

  // The settings the environment and the file give (the defaults where neither does).
  static VLMAvatarSettings load(const std::filesystem::path& file);
  static std::filesystem::path default_file();

  // The process's settings: load(default_file()) on first use; `set_shared` replaces them.
  static VLMAvatarSettings shared();
  static void set_shared(VLMAvatarSettings settings);
};
