/*
 * Keeps the looked-up network facts and the chosen mailing list behind one mutex, and decides from
 * them whether the installation counts as being in the EU. A finished lookup reaches the shared
 * instance through shared_update_block, which calls update_from_lookup. Getters return copies, so
 * callers never hold a reference into the guarded fields.
 */
#include "Accounts/Newsletter/VLMLocalInfo.h"

#include "Accounts/Newsletter/VLMInstallationLocale.h"
#include "Accounts/Newsletter/VLMLocalInfoOperation.h"
#include "Core/Logging/VLMLog.h"


#include <algorithm>

namespace {

std::optional<std::string> member(const VLMLookupMap& map, const std::string& key) {
  auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

}  // namespace

VLMLocalInfo& VLMLocalInfo::shared() {
  static VLMLocalInfo info;
  return info;
}

// Defines a getter and a setter that each take the lock for one field only. Two getter calls in a
// row may therefore see the state before and after an update.
#define VLM_LOCAL_INFO_FIELD(type, name)                    \
  type VLMLocalInfo::name() const {                         \
    std::lock_guard lock(mutex_);                           \
    return name##_;                                         \
  }                                                         \
  void VLMLocalInfo::set_##name(type value) {               \
    std::lock_guard lock(mutex_);                           \
    name##_ = std::move(value);                             \
  }

VLM_LOCAL_INFO_FIELD(std::optional<std::string>, my_ip)
VLM_LOCAL_INFO_FIELD(std::optional<std::string>, my_country_code)
VLM_LOCAL_INFO_FIELD(std::optional<std::string>, my_country_name)
VLM_LOCAL_INFO_FIELD(std::optional<std::string>, my_continent_code)
VLM_LOCAL_INFO_FIELD(std::optional<TQMailChimpList>, my_mail_chimp_list)

#undef VLM_LOCAL_INFO_FIELD

const std::vector<std::string>& VLMLocalInfo::eu_iso_codes() const {
  // is_eu converts the code it tests to upper case but not these entries, so a new one must be in
  // upper case.
  static const std::vector<std::string> codes{"AT", "BE", "BG", "CY", "CZ", "DE", "DK", "EE", "ES", "FI",
                                              "FR", "GB", "GR", "HR", "HU", "IE", "IT", "LT", "LU", "LV",
                                              "MT", "NL", "PL", "PT", "RO", "SE", "SI", "SK"};
  return codes;
}

// Each getter locks mutex_ itself, so this method must not hold it. A looked-up country outside
// the list does not settle the answer: with "NO" from both the lookup and the locale, a continent
// of "EU" still gives true.
bool VLMLocalInfo::is_eu() const {
  const auto& codes = eu_iso_codes();
  auto listed = [&codes](const std::optional<std::string>& code) {
    return code && std::find(codes.begin(), codes.end(), vlm_ascii_upper(*code)) != codes.end();
  };
  if (listed(my_country_code())) return true;
  if (listed(vlm_locale_country_code())) return true;
  return vlm_ascii_upper(my_continent_code().value_or("")) == "EU";
}

void VLMLocalInfo::update_from_lookup(VLMBaseOperation& operation, VLMLocalInfo& info) {
  if (auto error = operation.error()) {
    log_error("VLMAllIpOperation " + error->localized_description());
    return;
  }
  VLMValue result = operation.result();
  const auto* map = result.get<VLMLookupMap>();
  if (!map) return;
  // One lock covers all four fields, so no reader sees them half replaced. The setters cannot be
  // used under it: they would lock the same non-recursive mutex again.
  std::lock_guard lock(info.mutex_);
  info.my_ip_ = member(*map, "ip");
  info.my_country_name_ = member(*map, "country");
  info.my_country_code_ = member(*map, "country_code");
  info.my_continent_code_ = member(*map, "continent_code");
}

VLMBaseOperation::Block VLMLocalInfo::shared_update_block() {
  return [](VLMBaseOperation& operation) { update_from_lookup(operation, shared()); };
}
