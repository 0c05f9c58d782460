// Every calendar of the iCalendar corpus, and every text/calendar part of the MIME corpus and of
// the invitations, is read, copied, rebuilt, serialised and read again; built with
// AddressSanitizer too.
#include "Formats/Calendar/CalendarParts.h"
#include "Formats/Calendar/XbICComponent.h"
#include "Formats/SystemLog/VLMFormatLog.h"
#include "support/MimeCorpus.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> files_below(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The kinds of a tree, its components' and their properties', leaving out the lines libical could
// not parse (reading libical's own text of them may add more).
std::string shape(const XbICComponent& component) {
  std::string text = "(" + std::to_string(component.kind);
  for (const auto& property : component.properties)
    if (property->kind != ICAL_XLICERROR_PROPERTY) text += " " + std::to_string(property->kind);
  for (const auto& child : component.subcomponents) text += shape(*child);
  return text + ")";
}

// Files whose text libical 3.0 itself does not write so that it reads back the same.
const char* const libical_writes_differently[] = {
    // A CATEGORIES value's escaped comma is written without its backslash, so it reads back as
    // more categories.
    "issue_127_categories_with_commas.ics",
    // Components of unknown names: libical keeps no kind for them and writes "END:X" or nothing.
    "issue_178_component_with_invalid_name_represented.ics",
    "issue_178_custom_component_inside_other.ics",
    // Several top-level components read back in another order.
    "2445.ics",
};

bool written_differently(const fs::path& file) {
  for (const char* name : libical_writes_differently)
    if (file.filename() == name) return true;
  return false;
}

struct Walk {
  std::size_t texts = 0, trees = 0, calendars = 0, same = 0;

  void check(const std::string& text, bool reads_back = true) {
    ++texts;
    const auto root = XbICComponent::componentWithString(text);
    if (!root) return;
    ++trees;
    const auto copy = root->copy();
    EXPECT_TRUE(copy->isEqual(*root));
    // The text reads back into a tree of the same shape, and what reads back without new errors
    // serialises to the same text again.
    const std::string once = root->stringSerializeComponent();
    const auto again = XbICComponent::componentWithString(once);
    if (!reads_back) return;
    ASSERT_TRUE(again) << once.substr(0, 2000);
    EXPECT_EQ(shape(*again), shape(*root));
    if (again->isEqual(*root)) {
      ++same;
      EXPECT_EQ(again->stringSerializeComponent(), once);
    }
    if (const auto calendar = XbICVCalendar::vCalendarfromCompnent(root)) {
      ++calendars;
      (void)calendar->firstEvent();
    }
  }
};

TEST(CalendarCorpus, EveryCalendarReadsRebuildsAndReadsAgain) {
  VLMFormatLogCapture quiet;  // the corpus holds broken files on purpose
  Walk walk;
  const auto ics = files_below(nova::test::fixtures_dir() / "ical-corpus", ".ics");
  ASSERT_GT(ics.size(), 800u);
  for (const fs::path& file : ics) {
    SCOPED_TRACE(file.string());
    walk.check(nova::test::read_file(file), !written_differently(file));
  }
  std::size_t parts = 0;
  std::vector<fs::path> messages = nova::test::mime_corpus_files();
  const auto invites = files_below(nova::test::fixtures_dir() / "invites", ".eml");
  ASSERT_EQ(invites.size(), 11u);
  messages.insert(messages.end(), invites.begin(), invites.end());
  for (const fs::path& file : messages) {
    for (const std::string& raw : nova::test::messages_in(nova::test::read_file(file))) {
      SCOPED_TRACE(file.string());
      for (const std::string& text : nova::test::calendar_parts(raw)) {
        ++parts;
        walk.check(text);
      }
    }
  }
  std::cout << walk.texts << " texts (" << parts << " calendar parts), " << walk.trees << " trees, " << walk.calendars
            << " calendars, " << walk.same << " equal when read again\n";
  EXPECT_GE(parts, 10u);
  EXPECT_GT(walk.calendars, 700u);
}

}  // namespace
