// The facts of the current locale and time zone that the newsletter sign-up reports, and the
// upper-case form its codes are compared and sent in.
#pragma once

#include <optional>
#include <string>

// The current locale's country code ("FR"), when the locale has one.
std::optional<std::string> vlm_locale_country_code();
// The current locale's language code ("fr"), when the locale has one.
std::optional<std::string> vlm_locale_language_code();
// The name of a country code in the current locale's language, when the locale knows one.
std::optional<std::string> vlm_locale_country_name(const std::string& country_code);
// The identifier of the system's local time zone ("Europe/Paris").
std::string vlm_local_time_zone_id();
// `text` with its ASCII letters in upper case.
std::string vlm_ascii_upper(std::string text);
