/*
 * Wraps ICU date formatters behind a class that keeps ICU out of its header. The factories build
 * an ICU formatter in the current locale and hand it to finish, which rejects a failed one, sets
 * the host's time zone and stamps the result with a zone and locale key. The formatter never
 * updates itself: whoever keeps one asks made_for_current before use and makes a new one when the
 * answer is no.
 */
#include "Core/Dates/VLMDateFormatter.h"

#include "Core/Dates/VLMIcuCurrent.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <stdexcept>

namespace vlm_dates {

std::unique_ptr<icu::TimeZone> current_time_zone() {
  // Detects the zone afresh, because ICU's own default zone is cached and would miss a change of
  // TZ while the program runs.
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::detectHostTimeZone());
}

icu::Locale current_locale(bool latin_digits) {
  icu::Locale locale = icu::Locale::getDefault();
  if (latin_digits) {
    UErrorCode status = U_ZERO_ERROR;
    // Without these keywords a locale's own habits apply: under th_TH the year 2024 would be
    // written 2567, after the Buddhist calendar.
    locale.setKeywordValue("numbers", "latn", status);
    // ICU functions do nothing when handed a failed status, so it is reset to give the calendar
    // its chance even if the digits could not be set.
    status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", "gregorian", status);
  }
  return locale;
}

}  // namespace vlm_dates

// Joins TZ and the locale name with a bar, as in "UTC|en_US". An unset TZ counts as empty and
// gives "|en_US".
std::string vlm_current_zone_and_locale() {
  const char* zone = std::getenv("TZ");
  return std::string(zone ? zone : "") + "|" + icu::Locale::getDefault().getName();
}

bool vlm_is_current_zone_and_locale(std::string_view made_for) {
  const char* zone_text = std::getenv("TZ");
  const std::string_view zone = zone_text ? zone_text : "";
  const std::string_view locale = icu::Locale::getDefault().getName();
  // The length is compared first, which keeps the index in range and stops the zone and locale
  // from matching overlapping text. "UTC|en_US" has 9 characters: 3 for the zone, 1 for the bar, 5
  // for the locale. Any change to the key's form must be made here as well.
  return made_for.size() == zone.size() + 1 + locale.size() && made_for.starts_with(zone) &&
         made_for[zone.size()] == '|' && made_for.ends_with(locale);
}

struct VLMDateFormatter::Impl {
  std::unique_ptr<icu::DateFormat> format;
  std::string made_for;
};

VLMDateFormatter::VLMDateFormatter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VLMDateFormatter::~VLMDateFormatter() = default;

namespace {

std::unique_ptr<VLMDateFormatter::Impl> finish(std::unique_ptr<icu::DateFormat> format, UErrorCode status,
                                               const char* what) {
  // The null test matters for short_time and with_styles: their ICU calls report no status and
  // return null on failure, so they pass in U_ZERO_ERROR.
  if (U_FAILURE(status) || !format) {
    throw std::runtime_error(std::string("cannot make the date formatter ") + what + ": " + u_errorName(status));
  }
  // ICU takes ownership of the zone, hence the release.
  format->adoptTimeZone(vlm_dates::current_time_zone().release());
  auto impl = std::make_unique<VLMDateFormatter::Impl>();
  impl->format = std::move(format);
  impl->made_for = vlm_current_zone_and_locale();
  return impl;
}

}  // namespace

std::unique_ptr<VLMDateFormatter> VLMDateFormatter::with_pattern(std::string_view pattern, bool latin_digits) {
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
      vlm_dates::current_locale(latin_digits), status);
  auto impl = finish(std::move(format), status, std::string(pattern).c_str());
  return std::make_unique<VLMDateFormatter>(std::move(impl));
}

std::unique_ptr<VLMDateFormatter> VLMDateFormatter::short_time() {
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, vlm_dates::current_locale(false)));
  auto impl = finish(std::move(format), U_ZERO_ERROR, "short time");
  return std::make_unique<VLMDateFormatter>(std::move(impl));
}

namespace {

icu::DateFormat::EStyle icu_style(VLMDateFormatter::Style style) {
  switch (style) {
    case VLMDateFormatter::Style::none: return icu::DateFormat::kNone;
    case VLMDateFormatter::Style::short_style: return icu::DateFormat::kShort;
    case VLMDateFormatter::Style::medium: return icu::DateFormat::kMedium;
    case VLMDateFormatter::Style::long_style: return icu::DateFormat::kLong;
    case VLMDateFormatter::Style::full: return icu::DateFormat::kFull;
  }
  return icu::DateFormat::kNone;
}

}  // namespace

std::unique_ptr<VLMDateFormatter> VLMDateFormatter::with_styles(Style date_style, Style time_style, bool relative) {
  icu::DateFormat::EStyle date = icu_style(date_style);
  // kRelative is a flag bit added to a date style: kShort, 3, becomes 131 with the flag's 128.
  // Without a date part there is no day to name, so kNone stays as it is.
  if (relative && date != icu::DateFormat::kNone) date = static_cast<icu::DateFormat::EStyle>(date | icu::DateFormat::kRelative);
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(date, icu_style(time_style), vlm_dates::current_locale(false)));
  auto impl = finish(std::move(format), U_ZERO_ERROR, "with styles");
  return std::make_unique<VLMDateFormatter>(std::move(impl));
}

std::string VLMDateFormatter::string_from_date(Date date) const {
  // ICU counts time in milliseconds since 1970 UTC; finer parts of the moment are cut off.
  auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
  icu::UnicodeString text;
  impl_->format->format(static_cast<UDate>(milliseconds), text);
  std::string utf8;
  // Both ICU calls append to their target, so each starts from an empty string.
  text.toUTF8String(utf8);
  return utf8;
}

const std::string& VLMDateFormatter::made_for() const { return impl_->made_for; }

bool VLMDateFormatter::made_for_current() const { return vlm_is_current_zone_and_locale(impl_->made_for); }
