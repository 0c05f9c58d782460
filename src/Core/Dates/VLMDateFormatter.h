// A date formatter with a fixed pattern (Unicode date pattern, "yyyyMMdd", "MMM d") or a
// localised time style, in the time zone and locale current when it is made. One formatter is
// used by one thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

class VLMDateFormatter {
 public:
  using Date = std::chrono::system_clock::time_point;

  // A formatter of the given pattern. With `latin_digits` the digits are always 0-9 in the
  // Gregorian calendar whatever the locale prefers (for texts that are read back as numbers).
  static std::unique_ptr<VLMDateFormatter> with_pattern(std::string_view pattern, bool latin_digits = false);
  // A formatter of the locale's short time style with no date part.
  static std::unique_ptr<VLMDateFormatter> short_time();
  // A formatter of the locale's date and time styles; with `relative` a date near today reads
  // "Today", "Yesterday" (in the user's language) in place of its date.
  enum class Style { none, short_style, medium, long_style, full };
  static std::unique_ptr<VLMDateFormatter> with_styles(Style date_style, Style time_style, bool relative = false);

  ~VLMDateFormatter();
  VLMDateFormatter(const VLMDateFormatter&) = delete;
  VLMDateFormatter& operator=(const VLMDateFormatter&) = delete;

  std::string string_from_date(Date date) const;

  // The time zone and locale it was made for ("Pacific/Auckland|en_US").
  const std::string& made_for() const;
  // Whether the time zone and locale are still the ones it was made for (read without making
  // a text: this runs before every use of a kept formatter).
  bool made_for_current() const;

  struct Impl;  // the ICU formatter, defined with the code
  explicit VLMDateFormatter(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

// The time zone and locale that formatters made now would use, in the form of made_for().
std::string vlm_current_zone_and_locale();
// Whether `made_for` names the current time zone and locale (vlm_current_zone_and_locale() ==
// made_for, without making the text).
bool vlm_is_current_zone_and_locale(std::string_view made_for);
