#include "Core/Dates/VLMDateUtility.h"
#include "support/TestFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <ctime>
#include <memory>
#include <thread>

using namespace std::chrono;
using Date = VLMDateUtility::Date;

namespace {

// A moment given in UTC.
Date utc(int y, unsigned m, unsigned d, int h, int min) {
  return sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min);
}

// Auckland is UTC+13 in southern summer (NZDT) and UTC+12 in winter (NZST).
Date auckland_summer(int y, unsigned m, unsigned d, int h, int min) { return utc(y, m, d, h, min) - hours(13); }
Date auckland_winter(int y, unsigned m, unsigned d, int h, int min) { return utc(y, m, d, h, min) - hours(12); }

void set_icu_locale(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale(name), status);
  ASSERT_TRUE(U_SUCCESS(status));
}

}  // namespace

class AucklandDates : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = std::make_unique<nova::test::ScopedEnvironment>();
    env_->set("TZ", "Pacific/Auckland");
    tzset();
    saved_locale_ = icu::Locale::getDefault();
    set_icu_locale("en_US");
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_locale_, status);
    env_.reset();
    tzset();
  }

  std::unique_ptr<nova::test::ScopedEnvironment> env_;
  icu::Locale saved_locale_;
};

TEST_F(AucklandDates, LabelsFollowTheLocalDayNotUtcs) {
  const Date now = auckland_summer(2025, 1, 1, 0, 30);
  // UTC is still on the last day of the year before.
  const std::time_t now_seconds = system_clock::to_time_t(now);
  std::tm utc_now{};
  gmtime_r(&now_seconds, &utc_now);
  ASSERT_EQ(utc_now.tm_year + 1900, 2024);
  ASSERT_EQ(utc_now.tm_mday, 31);

  // 00:00 today shows its time (en_US: "12:00 AM", the blank before AM being a narrow one).
  EXPECT_THAT(VLMDateUtility::list_date_string(auckland_summer(2025, 1, 1, 0, 0), now), ::testing::StartsWith("12:00"));
  EXPECT_EQ(VLMDateUtility::list_date_string(auckland_summer(2024, 12, 31, 23, 59), now), "Yesterday");
  EXPECT_EQ(VLMDateUtility::list_date_string(auckland_summer(2024, 12, 30, 23, 59), now), "Dec 30, 2024");
  EXPECT_EQ(VLMDateUtility::list_date_string(auckland_summer(2024, 1, 2, 12, 0), now), "Jan 2, 2024");
}

TEST_F(AucklandDates, CurrentYearEarlierAndLaterYears) {
  struct Case {
    Date date;
    const char* expected;
  };
  const Date now = auckland_winter(2025, 6, 20, 10, 0);
  const Case cases[] = {
      {auckland_winter(2025, 6, 19, 23, 59), "Yesterday"},
      {auckland_winter(2025, 6, 19, 0, 0), "Yesterday"},
      {auckland_winter(2025, 6, 18, 23, 59), "Jun 18"},
      {auckland_summer(2025, 1, 1, 0, 0), "Jan 1"},
      {auckland_summer(2024, 12, 31, 23, 59), "Dec 31, 2024"},
      {auckland_summer(2026, 1, 5, 9, 0), "Jan 5, 2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(VLMDateUtility::list_date_string(c.date, now), c.expected) << c.expected;
  EXPECT_THAT(VLMDateUtility::list_date_string(auckland_winter(2025, 6, 20, 23, 59), now), ::testing::StartsWith("11:59"));
}

TEST_F(AucklandDates, YesterdayAcrossTheClockChange) {
  // Summer time starts on 28 September 2025 at 02:00 (NZST, +12) when clocks go to 03:00 (+13).
  const Date now = utc(2025, 9, 27, 22, 0);  // 11:00 NZDT on the 28th
  EXPECT_EQ(VLMDateUtility::list_date_string(auckland_winter(2025, 9, 27, 0, 10), now), "Yesterday");
  EXPECT_THAT(VLMDateUtility::list_date_string(auckland_winter(2025, 9, 28, 0, 10), now), ::testing::StartsWith("12:10"));
}

TEST_F(AucklandDates, TodayFormatterGivesTheLocalDayInLatinDigits) {
  const Date moment = auckland_summer(2025, 1, 1, 0, 30);  // 31 December in UTC
  EXPECT_EQ(VLMDateUtility::today_formatter().string_from_date(moment), "20250101");

  // A locale whose own digits are not 0-9 still gives a day key that reads as a number.
  set_icu_locale("ar_EG");
  EXPECT_EQ(VLMDateUtility::today_formatter().string_from_date(moment), "20250101");
}

TEST_F(AucklandDates, EachThreadHasItsOwnTodayFormatter) {
  VLMDateFormatter* mine = &VLMDateUtility::today_formatter();
  EXPECT_EQ(mine, &VLMDateUtility::today_formatter());
  VLMDateFormatter* other = nullptr;
  std::string other_text;
  std::thread worker([&] {
    other = &VLMDateUtility::today_formatter();
    other_text = other->string_from_date(auckland_winter(2026, 3, 14, 12, 0));
  });
  worker.join();
  EXPECT_NE(mine, other);
  EXPECT_EQ(other_text, "20260314");
}

TEST(ListDate, ZoneChangeIsFollowed) {
  nova::test::ScopedEnvironment env;
  const Date moment = utc(2025, 1, 1, 2, 0);
  env.set("TZ", "UTC");
  tzset();
  EXPECT_EQ(VLMDateUtility::today_formatter().string_from_date(moment), "20250101");
  env.set("TZ", "America/Los_Angeles");
  tzset();
  EXPECT_EQ(VLMDateUtility::today_formatter().string_from_date(moment), "20241231");
  env.unset("TZ");
  tzset();
}
