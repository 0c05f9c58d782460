// The application's entry in the docks that follow Unity's launcher API (Dash to Dock, Plasma's
// task manager, Plank and others): an update is one broadcast "Update" signal of
// com.canonical.Unity.LauncherEntry naming the application's desktop file
// ("application://<application id>.desktop") with a count and whether the count shows. A dock
// that listens shows it on the application's icon; where none listens nothing happens.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>

namespace nova {

class LauncherEntry {
 public:
  static constexpr const char* interface_name = "com.canonical.Unity.LauncherEntry";
  static constexpr const char* signal_name = "Update";

  explicit LauncherEntry(const std::string& application_id);

  // Sends the count on the connection (null: nothing is sent).
  void update(GDBusConnection* connection, int64_t count, bool count_visible) const;

  // "application://<application id>.desktop".
  const std::string& app_uri() const { return app_uri_; }
  const std::string& object_path() const { return object_path_; }

 private:
  std::string app_uri_;
  std::string object_path_;
};

}  // namespace nova
