// What the calendar model refuses to read: texts and trees nested deeper than its limit (libical
// frees a tree recursively, and the model wraps, copies and compares one recursively, so enough
// levels end the process), and files over their size limit.
#include "Formats/Calendar/CalendarText.h"
#include "Formats/Calendar/XbICFile.h"
#include "Formats/SystemLog/VLMFormatLog.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nova::test::nested_calendar;

const std::string too_deep = "Error: Calendar nested deeper than 16 components";

// How deep libical's own string parser nests the components of a (shallow enough) text, which
// the model's reading, a line at a time, has to see too.
std::size_t libical_depth(const std::string& text) {
  icalcomponent* root = icalparser_parse_string(text.c_str());
  if (!root) return 0;
  std::size_t deepest = 0;
  std::vector<std::pair<icalcomponent*, std::size_t>> open{{root, 1}};
  while (!open.empty()) {
    const auto [component, depth] = open.back();
    open.pop_back();
    deepest = std::max(deepest, depth);
    for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
      open.emplace_back(child, depth + 1);
  }
  icalcomponent_free(root);
  return deepest;
}

// The depth of a wrapper tree.
std::size_t depth_of(const XbICComponent& component) {
  std::size_t deepest = 0;
  for (const auto& child : component.subcomponents) deepest = std::max(deepest, depth_of(*child));
  return deepest + 1;
}

// The text with every "\r\n" as a lone "\r", which libical reads as line ends when a text has no
// "\n" at all.
std::string carriage_returns_only(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at + 1, 1);
  return text;
}

TEST(CalendarLimits, SixteenLevelsAreReadAndOneMoreInAnyFormLibicalNestsIsRefused) {
  const std::string disguised = nova::test::read_file(nova::test::fixtures_dir() / "hostile-mail" / "calendar-nesting.ics");
  struct Case {
    const char* what;
    std::string text;
    std::size_t depth;
  } cases[] = {
      {"plain, at the limit", nested_calendar(15), 16},
      {"plain, one past it", nested_calendar(16), 17},
      {"lines ending in LF", nested_calendar(16, "BEGIN:X-N\n", "END:X-N\n"), 17},
      {"lines ending in CR", carriage_returns_only(nested_calendar(16)), 17},
      {"after a byte-order mark", "\xEF\xBB\xBF" + nested_calendar(16), 17},
      // Folded ENDs are not ENDs: libical keeps every component open until the last lines.
      {"folded ENDs", nested_calendar(16, "BEGIN:X-N\r\n END:X-N\r\n", "END:X-N\r\n"), 17},
      // Letter case, parameters, blanks, folds, ENDs before any BEGIN, in quotes or folded.
      {"the hostile vector", disguised, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(libical_depth(c.text), c.depth) << "the text nests as libical reads it";
    VLMFormatLogCapture log;
    const auto root = XbICComponent::componentWithString(c.text);
    if (c.depth <= XbICComponent::nesting_limit) {
      ASSERT_TRUE(root);
      EXPECT_EQ(depth_of(*root), c.depth);
      EXPECT_EQ(log.count(too_deep), 0u);
    } else {
      EXPECT_FALSE(root);
      EXPECT_EQ(log.count(too_deep), 1u);
    }
  }
}

TEST(CalendarLimits, FiftyThousandLevelsAreRefusedFromAFileAndAsATree) {
  nova::test::ScratchFolder folder;
  const fs::path path = folder.path() / "deep.ics";
  nova::test::write_file(path, nested_calendar(50'000));
  {
    VLMFormatLogCapture log;
    EXPECT_FALSE(XbICFile::fileWithPathname(path.string())->read());
    EXPECT_FALSE(XbICVCalendar::vCalendarFromFile(path.string()));
    EXPECT_EQ(log.count(too_deep), 2u);
  }

  // A libical tree made in code does not pass through the count on the text. It is taken apart
  // from the bottom here, as libical's own free would recurse through it.
  std::vector<icalcomponent*> chain{icalcomponent_new(ICAL_VCALENDAR_COMPONENT)};
  for (int i = 0; i < 50'000; ++i) {
    chain.push_back(icalcomponent_new(ICAL_X_COMPONENT));
    icalcomponent_add_component(chain[chain.size() - 2], chain.back());
  }
  {
    VLMFormatLogCapture log;
    EXPECT_FALSE(XbICComponent::componentWithIcalComponent(chain.front()));
    EXPECT_EQ(log.lines(), std::vector<std::string>{too_deep});
  }
  for (std::size_t i = chain.size() - 1; i > 0; --i) {
    icalcomponent_remove_component(chain[i - 1], chain[i]);
    icalcomponent_free(chain[i]);
  }
  icalcomponent_free(chain.front());
}

TEST(CalendarLimits, AFileOverItsSizeLimitIsNotReadAndKeepsThePreviousRoot) {
  nova::test::ScratchFolder folder;
  const fs::path path = folder.path() / "invite.ics";
  const std::string text = nova::test::calendar_with_event("SUMMARY:One\r\n");
  nova::test::write_file(path, text);
  const auto file = XbICFile::fileWithPathname(path.string());
  file->size_limit = text.size();
  ASSERT_TRUE(file->read()) << "a file of exactly the limit is read";
  const auto root = file->icsFileRoot;

  file->size_limit = text.size() - 1;
  VLMFormatLogCapture log;
  EXPECT_EQ(file->read(), root) << "a refused file is a failed read";
  EXPECT_FALSE(XbICVCalendar::vCalendarFromFile(path.string(), text.size() - 1));
  const std::string over = "Error: Calendar file of " + std::to_string(text.size()) + " bytes is over the limit of " +
                           std::to_string(text.size() - 1) + " bytes";
  EXPECT_EQ(log.count(over), 2u);
  EXPECT_EQ(file->copy()->size_limit, text.size() - 1);
}

}  // namespace
