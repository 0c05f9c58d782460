// The user-defaults store: a small key file of typed values per user and application
// ($XDG_CONFIG_HOME/<application id>/user-defaults.ini). Writes are atomic (temporary file and
// rename); the file (mode 0600) and its folder (0700) are its owner's alone. Safe to use from any
// thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace nova {

class UserDefaults {
 public:
  explicit UserDefaults(std::filesystem::path file);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // The store of this application in the current user's configuration folder, opened on first use.
  static UserDefaults& standard();

  int64_t integer_for_key(const std::string& key) const;  // 0 when missing or not an integer
  void set_integer(const std::string& key, int64_t value);
  std::optional<std::string> string_for_key(const std::string& key) const;
  void set_string(const std::string& key, const std::string& value);
  std::optional<double> double_for_key(const std::string& key) const;
  void set_double(const std::string& key, double value);
  bool bool_for_key(const std::string& key) const;  // false when missing
  void set_bool(const std::string& key, bool value);
  // A date is kept as ISO 8601 text in UTC with microseconds ("2025-06-15T12:30:00.250000Z");
  // nothing when the key is missing or its value is not such a date.
  using Date = std::chrono::system_clock::time_point;
  std::optional<Date> date_for_key(const std::string& key) const;
  void set_date(const std::string& key, Date value);
  // Registered defaults answer when the key has no value of its own; they are never written.
  void register_default(const std::string& key, const std::string& value);
  void remove(const std::string& key);

  // Writes pending changes to the file now; returns false when the file cannot be written.
  bool synchronize();
  // The same, only when something changed since the last write (true when nothing had to be).
  bool synchronize_if_changed();
  const std::filesystem::path& file() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nova
