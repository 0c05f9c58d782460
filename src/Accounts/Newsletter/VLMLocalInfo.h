// The network facts of this installation that the newsletter sign-up sends (public IP address,
// country and continent), and the mailing list to join. One process-wide instance; nothing of
// it is saved, the looked-up facts start absent at every launch.
#pragma once

#include "Accounts/Newsletter/TQMailChimpList.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

class VLMLocalInfo {
 public:
  // The process-wide instance, made on first use with every field absent.
  static VLMLocalInfo& shared();
  // A separate record (tests build their own).
  VLMLocalInfo() = default;
  VLMLocalInfo(const VLMLocalInfo&) = delete;
  VLMLocalInfo& operator=(const VLMLocalInfo&) = delete;

  std::optional<std::string> my_ip() const;
  std::optional<std::string> my_country_code() const;
  std::optional<std::string> my_country_name() const;
  std::optional<std::string> my_continent_code() const;
  std::optional<TQMailChimpList> my_mail_chimp_list() const;
  void set_my_ip(std::optional<std::string> value);
  void set_my_country_code(std::optional<std::string> value);
  void set_my_country_name(std::optional<std::string> value);
  void set_my_continent_code(std::optional<std::string> value);
  void set_my_mail_chimp_list(std::optional<TQMailChimpList> value);

  // The 28 country codes of the EU test, "GB" among them, in alphabetical order.
  const std::vector<std::string>& eu_iso_codes() const;

  // True when the looked-up country, else the current locale's country, is in eu_iso_codes
  // (compared in upper case); else whether the looked-up continent code is "EU" (any case).
  bool is_eu() const;

  // The complete block of a VLMLocalInfoOperation: a lookup map result replaces the four
  // looked-up fields of `info` (a missing key makes its field absent); an error is logged and
  // changes nothing; any other result, or none, changes nothing.
  static void update_from_lookup(VLMBaseOperation& operation, VLMLocalInfo& info);
  // update_from_lookup on the shared instance, as a complete block.
  static VLMBaseOperation::Block shared_update_block();

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> my_ip_;
  std::optional<std::string> my_country_code_;
  std::optional<std::string> my_country_name_;
  std::optional<std::string> my_continent_code_;
  std::optional<TQMailChimpList> my_mail_chimp_list_;
};
