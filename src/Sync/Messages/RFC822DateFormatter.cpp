/*
 * Parses the date text of a mail header into a point in time, with a hand-written reader that does
 * not depend on the locale. date_from_string upper-cases the text and tries the format that worked
 * last, then the four formats of the group chosen by the comma. For each try, parse walks a fresh
 * Reader over the text, checks the ranges and converts to seconds since 1970. The last successful
 * format is kept in the formatter and shared by its callers, while the attempt count is kept per
 * thread.
 */
#include "Sync/Messages/RFC822DateFormatter.h"

#include <cstdint>
#include <string_view>

namespace {

// parse goes by the three flags alone; the pattern is only the text reported to callers, so the
// two have to be changed together.
struct Format {
  const char* pattern;
  bool weekday;
  bool seconds;
  bool zone;
};

// The four with a comma, then the four without.
constexpr Format kFormats[8] = {
    {"EEE, d MMM yyyy HH:mm:ss zzz", true, true, true}, {"EEE, d MMM yyyy HH:mm zzz", true, false, true},
    {"EEE, d MMM yyyy HH:mm:ss", true, true, false},     {"EEE, d MMM yyyy HH:mm", true, false, false},
    {"d MMM yyyy HH:mm:ss zzz", false, true, true},      {"d MMM yyyy HH:mm zzz", false, false, true},
    {"d MMM yyyy HH:mm:ss", false, true, false},         {"d MMM yyyy HH:mm", false, false, false},
};

// Counts the formats tried, the remembered one included. With format 0 remembered, a text that
// fits format 5 takes three attempts: 0, 4 and 5.
thread_local int last_attempts = 0;

// Names are in upper case because the text is upper-cased before parsing. The index is the month
// counted from 0.
constexpr std::string_view kMonths[12][2] = {
    {"JAN", "JANUARY"}, {"FEB", "FEBRUARY"}, {"MAR", "MARCH"},     {"APR", "APRIL"},   {"MAY", "MAY"},      {"JUN", "JUNE"},
    {"JUL", "JULY"},    {"AUG", "AUGUST"},   {"SEP", "SEPTEMBER"}, {"OCT", "OCTOBER"}, {"NOV", "NOVEMBER"}, {"DEC", "DECEMBER"},
};
// Only the presence of a known name matters: parse drops the index, so a weekday that disagrees
// with the date is accepted.
constexpr std::string_view kWeekdays[7][2] = {
    {"MON", "MONDAY"}, {"TUE", "TUESDAY"},  {"WED", "WEDNESDAY"}, {"THU", "THURSDAY"},
    {"FRI", "FRIDAY"}, {"SAT", "SATURDAY"}, {"SUN", "SUNDAY"},
};
struct NamedZone {
  std::string_view name;
  // Minutes east of GMT, hence negative for these zones: EST is -300, five hours behind.
  int minutes;
};
constexpr NamedZone kZones[] = {{"EST", -300}, {"EDT", -240}, {"CST", -360}, {"CDT", -300},
                                {"MST", -420}, {"MDT", -360}, {"PST", -480}, {"PDT", -420}};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

// A cursor over the upper-cased text.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  // Skips the whole run of blanks even when it is too short, so blanks(0) serves to skip optional
  // ones.
  bool blanks(size_t at_least) {
    size_t n = 0;
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_, ++n;
    return n >= at_least;
  }
  bool literal(char c) {
    // A mismatch leaves the cursor in place, which lets callers probe for an optional character.
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  // A number of `min` to `max` digits.
  std::optional<int> number(size_t min, size_t max) {
    // Reading stops at `max` digits and leaves the rest for the next step to reject: in "20245" as
    // a year, the 5 remains and the required blank fails. Digits read before a failure are not put
    // back.
    size_t n = 0;
    int value = 0;
    while (n < max && pos_ < text_.size() && is_digit(text_[pos_])) value = value * 10 + (text_[pos_++] - '0'), ++n;
    if (n < min) return std::nullopt;
    return value;
  }
  std::string_view word() {
    const size_t start = pos_;
    while (pos_ < text_.size() && is_letter(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // The index of the word among the names (short or long), or nothing.
  template <size_t N>
  std::optional<int> name(const std::string_view (&names)[N][2]) {
    // The whole run of letters has to match, so "SEPT" is neither SEP nor SEPTEMBER.
    const std::string_view w = word();
    for (size_t i = 0; i < N; ++i)
      if (w == names[i][0] || w == names[i][1]) return static_cast<int>(i);
    return std::nullopt;
  }
  std::optional<char> peek() const { return pos_ < text_.size() ? std::optional(text_[pos_]) : std::nullopt; }

  // "+hhmm", "+hh:mm" or "+hh" (or with "-"): minutes east of GMT.
  std::optional<int> offset() {
    const auto sign = peek();
    if (sign != '+' && sign != '-') return std::nullopt;
    ++pos_;
    const size_t start = pos_;
    const auto digits = number(1, 4);
    if (!digits) return std::nullopt;
    int hours = *digits;
    int minutes = 0;
    // The digit count decides the meaning: "+0530" reads 530, giving 5 hours and 30 minutes, or
    // 330. One or two digits are hours, with minutes only after a colon.
    if (pos_ - start == 4) {
      hours = *digits / 100;
      minutes = *digits % 100;
    } else if (pos_ - start == 3) {
      // Three digits could be split in two ways, so they are refused.
      return std::nullopt;
    } else if (literal(':')) {
      const auto m = number(2, 2);
      if (!m) return std::nullopt;
      minutes = *m;
    }
    if (hours > 23 || minutes > 59) return std::nullopt;
    const int total = hours * 60 + minutes;
    return sign == '-' ? -total : total;
  }

  std::optional<int> zone() {
    if (peek() == '+' || peek() == '-') return offset();
    const std::string_view w = word();
    if (w == "GMT" || w == "UTC" || w == "UT" || w == "Z") {
      // Accepts forms such as "GMT+2", where the offset after the name counts: 120 minutes.
      if (peek() == '+' || peek() == '-') return offset();
      return 0;
    }
    for (const NamedZone& z : kZones)
      if (w == z.name) return z.minutes;
    // An unknown zone name fails the format instead of passing as GMT.
    return std::nullopt;
  }

  // Blanks, then optionally a comment in parentheses and blanks, then the end.
  bool rest_after_zone() {
    blanks(0);
    if (literal('(')) {
      // Comments may be nested, as in "(a (b))", so the depth is counted; one left open fails the
      // parse.
      int depth = 1;
      while (pos_ < text_.size() && depth > 0) {
        if (text_[pos_] == '(') ++depth;
        if (text_[pos_] == ')') --depth;
        ++pos_;
      }
      if (depth > 0) return false;
      blanks(0);
    }
    return at_end();
  }

 private:
  // A view only: the upper-cased string in date_from_string has to outlive the reader.
  std::string_view text_;
  size_t pos_ = 0;
};

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` counts from 0 here, so 1 is February, unlike in days_from_civil.
int days_in_month(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 1 && leap(year) ? 29 : days[month];
}

// Days since 1970-01-01 of a civil date (month 1-12).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last. For
  // 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
  // 719468 is 0.
  y -= m <= 2;
  // Rounds down for negative years too: January of year 0 gives y = -1, so era -1 and yoe 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::optional<nova::data::Date> parse(std::string_view text, const Format& format) {
  Reader r(text);
  if (format.weekday) {
    if (!r.name(kWeekdays) || !r.literal(',')) return std::nullopt;
    r.blanks(0);
  }
  const auto day = r.number(1, 2);
  if (!day || !r.blanks(1)) return std::nullopt;
  const auto month = r.name(kMonths);
  if (!month || !r.blanks(1)) return std::nullopt;
  const auto year = r.number(4, 4);
  if (!year || !r.blanks(1)) return std::nullopt;
  const auto hour = r.number(1, 2);
  if (!hour || !r.literal(':')) return std::nullopt;
  const auto minute = r.number(2, 2);
  if (!minute) return std::nullopt;
  int second = 0;
  if (format.seconds) {
    if (!r.literal(':')) return std::nullopt;
    const auto s = r.number(2, 2);
    if (!s) return std::nullopt;
    second = *s;
  }
  // Text without a zone is read as GMT.
  int offset_minutes = 0;
  if (format.zone) {
    if (!r.blanks(1)) return std::nullopt;
    const auto zone = r.zone();
    if (!zone || !r.rest_after_zone()) return std::nullopt;
    offset_minutes = *zone;
  } else {
    r.blanks(0);
    if (!r.at_end()) return std::nullopt;
  }
  // Ranges are checked once the whole text has matched. Second 60 is let through for leap seconds
  // and spills over: 23:59:60 becomes 00:00:00 of the next day.
  if (*day < 1 || *day > days_in_month(*year, *month) || *hour > 23 || *minute > 59 || second > 60) return std::nullopt;
  // The offset is subtracted to reach GMT: 12:00 at -0500 has offset -300, which adds 18000
  // seconds and gives 17:00.
  const std::int64_t seconds = days_from_civil(*year, static_cast<unsigned>(*month + 1), static_cast<unsigned>(*day)) * 86400 +
                               *hour * 3600 + *minute * 60 + second - offset_minutes * 60;
  return nova::data::Date(std::chrono::seconds(seconds));
}

}  // namespace

RFC822DateFormatter& RFC822DateFormatter::shared() {
  static RFC822DateFormatter formatter;
  return formatter;
}

const std::array<const char*, 4>& RFC822DateFormatter::date_formats_with_comma() {
  static const std::array<const char*, 4> formats = {kFormats[0].pattern, kFormats[1].pattern, kFormats[2].pattern,
                                                     kFormats[3].pattern};
  return formats;
}

const std::array<const char*, 4>& RFC822DateFormatter::date_formats_without_comma() {
  static const std::array<const char*, 4> formats = {kFormats[4].pattern, kFormats[5].pattern, kFormats[6].pattern,
                                                     kFormats[7].pattern};
  return formats;
}

std::optional<nova::data::Date> RFC822DateFormatter::date_from_string(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  last_attempts = 0;
  // Loaded once, so a store by another thread cannot change the format during the attempt. A
  // negative value means that none has succeeded yet.
  const int remembered = last_used_.load();
  if (remembered >= 0) {
    ++last_attempts;
    // Trying this one first cannot change the answer, because weekday, seconds and zone are each
    // required or refused, so a text fits at most one format.
    if (auto date = parse(upper, kFormats[remembered])) return date;
  }
  // These indexes rely on the order of kFormats, with the comma formats at 0 to 3 and the others
  // at 4 to 7.
  const int first = upper.find(',') != std::string::npos ? 0 : 4;
  for (int i = first; i < first + 4; ++i) {
    ++last_attempts;
    if (auto date = parse(upper, kFormats[i])) {
      // Only a success replaces the remembered format; a text that fits none leaves it as it was.
      last_used_.store(i);
      return date;
    }
  }
  return std::nullopt;
}

std::optional<std::string> RFC822DateFormatter::last_used_date_format_string() const {
  const int remembered = last_used_.load();
  if (remembered < 0) return std::nullopt;
  return std::string(kFormats[remembered].pattern);
}

int RFC822DateFormatter::attempts_of_last_call() { return last_attempts; }
