/*
 * Reads the country, language and time zone through ICU and gives them as UTF-8 text, with absent
 * values in place of ICU's empty strings.
 */
#include "Accounts/Newsletter/VLMInstallationLocale.h"

#include <glib.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

std::optional<std::string> non_empty(const char* text) {
  if (!text || !*text) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::optional<std::string> vlm_locale_country_code() { return non_empty(icu::Locale::getDefault().getCountry()); }

std::optional<std::string> vlm_locale_language_code() { return non_empty(icu::Locale::getDefault().getLanguage()); }

std::optional<std::string> vlm_locale_country_name(const std::string& country_code) {
  // A locale with a region and no language, enough to ask ICU for the region's name.
  icu::Locale region("", country_code.c_str());
  if (region.isBogus() || !*region.getCountry()) return std::nullopt;
  icu::UnicodeString name;
  region.getDisplayCountry(icu::Locale::getDefault(), name);
  std::string utf8;
  name.toUTF8String(utf8);
  // ICU gives the code back when it knows no name for it.
  if (utf8.empty() || utf8 == country_code) return std::nullopt;
  return utf8;
}

std::string vlm_local_time_zone_id() {
  // Asks the host for its zone, not ICU's default zone, which a program can replace. The caller
  // owns the returned object, hence the unique_ptr.
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  if (!zone) return {};
  icu::UnicodeString id;
  zone->getID(id);
  std::string utf8;
  id.toUTF8String(utf8);
  return utf8;
}

std::string vlm_ascii_upper(std::string text) {
  // g_ascii_toupper ignores the C locale and leaves bytes outside ASCII alone, so UTF-8 text stays
  // valid: "Europe/Paris" becomes "EUROPE/PARIS".
  for (char& c : text) c = g_ascii_toupper(c);
  return text;
}
