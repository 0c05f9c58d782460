// Every TNEF file of the corpus and every application/ms-tnef part of its messages and of the
// MIME corpus is read, every item asked for its name, size and data, with nothing written to
// standard output; built with AddressSanitizer too.
#include "Formats/Calendar/XbICComponent.h"
#include "Formats/SystemLog/VLMFormatLog.h"
#include "Formats/Tnef/LibytnefHelper.h"
#include "Formats/Tnef/StandardOutputCapture.h"
#include "support/MimeCorpus.h"
#include "support/MimeParts.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The first test gathers sorted file lists, turns each stream into a reader, has every item
// touched by read_all and counts what it met, so that an empty or shrunken corpus cannot pass
// unnoticed. The second takes two known files and parses the calendar text of their appointment
// items again. Both rest on this folder under the fixtures.
const fs::path corpus = nova::test::fixtures_dir() / "tnef-corpus";

// Directory iteration has no fixed order, so the list is sorted to make runs repeatable. The
// extension is compared exactly, with its dot and in its case.
std::vector<fs::path> corpus_files(const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(corpus))
    if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::size_t read_all(const LibytnefHelper& reader) {
  std::size_t bytes = 0;
  for (const auto& item : reader.fileItems()) {
    EXPECT_FALSE(item->fileName().empty());
    // Only "both empty or both not" is compared: the size of a nested item counts UTF-16 units
    // while its data is UTF-8, so "é" is 1 in one and 2 in the other.
    EXPECT_EQ(item->fileData().size() > 0, item->fileSize() > 0);
    bytes += item->fileData().size() + item->fileSizeAsString().size();
  }
  return bytes;
}

TEST(TnefCorpus, EveryStreamReadsWithoutOutput) {
  VLMFormatLogCapture log;
  // Has to start before the first stream is read. Failure reports of the test framework go to
  // standard output too, so any from the loops end up in this text and show in the comparison with
  // "".
  nova::test::StandardOutputCapture output;
  std::size_t streams = 0, parsed = 0, items = 0;
  for (const fs::path& file : corpus_files(".tnef")) {
    SCOPED_TRACE(file.string());
    const auto reader = LibytnefHelper::initWithFile(file);
    ++streams;
    // A negative result is allowed here, as some files do not parse; their items are still asked
    // for, which must work on a failed reader too.
    if (reader->parseResult() >= 0) ++parsed;
    items += reader->fileItems().size();
    read_all(*reader);
  }
  std::vector<fs::path> messages = corpus_files(".eml");
  const auto mime = nova::test::mime_corpus_files();
  messages.insert(messages.end(), mime.begin(), mime.end());
  std::size_t parts = 0;
  for (const fs::path& file : messages)
    for (const std::string& raw : nova::test::messages_in(nova::test::read_file(file)))
      for (const std::string& part : nova::test::parts_of_type(raw, "application/ms-tnef")) {
        SCOPED_TRACE(file.string());
        ++parts;
        const auto reader = LibytnefHelper::initWithData(part);
        items += reader->fileItems().size();
        read_all(*reader);
      }
  // Stopping comes before the printf below, whose summary would otherwise go into the capture.
  EXPECT_EQ(output.stop(), "");
  std::printf("%zu streams (%zu parsed), %zu ms-tnef parts, %zu items\n", streams, parsed, parts, items);
  // The exact number catches a missing or changed corpus; the loops alone would pass with nothing
  // to read.
  EXPECT_EQ(streams, 21u);
  EXPECT_GE(parsed, 17u);
  EXPECT_GE(parts, 2u);
}

TEST(TnefCorpus, AppointmentsAreCalendarsWithOneEvent) {
  const fs::path folder = corpus / "mimekit/UnitTests/TestData/tnef";
  for (const char* name : {"triples.tnef", "multi-name-property.tnef"}) {
    SCOPED_TRACE(name);
    VLMFormatLogCapture log;
    const auto reader = LibytnefHelper::initWithFile(folder / name);
    SCOPED_TRACE("parse result " + std::to_string(reader->parseResult()) + ", " +
                 std::to_string(reader->fileItems().size()) + " items, log: " +
                 (log.lines().empty() ? std::string() : log.lines().front()));
    std::size_t events = 0;
    for (const auto& item : reader->fileItems()) {
      // Other kinds of items may stand beside the appointment and are passed over; the count after
      // the loop makes sure that one was found.
      const auto* appointment = dynamic_cast<const LibytnefNestedAppointmentItem*>(item.get());
      if (!appointment) continue;
      const auto calendar = XbICVCalendar::vCalendarFromString(appointment->dataString);
      ASSERT_TRUE(calendar) << appointment->dataString;
      EXPECT_NE(appointment->dataString.find("\nVERSION:2.0\n"), std::string::npos);
      EXPECT_EQ(calendar->subcomponents.size(), 1u);
      if (calendar->firstEvent()) ++events;
    }
    EXPECT_EQ(events, 1u);
  }
}

}  // namespace
