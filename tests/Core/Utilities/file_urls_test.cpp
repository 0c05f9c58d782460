/*
 * Checks, on real files in scratch folders, how a free file name is found and how a file's size is
 * measured, including the fallbacks for links, missing files and files that report no size.
 */
#include "Core/Utilities/VLMFileUrls.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nova::test::ScratchFolder;
using nova::test::write_file;

TEST(UniqueFileUrl, FreePathIsKept) {
  ScratchFolder folder;
  EXPECT_EQ(unique_file_url(folder / "report.pdf"), folder / "report.pdf");
}

TEST(UniqueFileUrl, NumbersBeforeTheLastExtension) {
  ScratchFolder folder;
  write_file(folder / "report.pdf", "1");
  // With the plain name and _1 both taken, the search goes on to _2.
  write_file(folder / "report_1.pdf", "2");
  EXPECT_EQ(unique_file_url(folder / "report.pdf"), folder / "report_2.pdf");

  write_file(folder / "notes", "x");
  EXPECT_EQ(unique_file_url(folder / "notes"), folder / "notes_1");

  // Only the last extension counts, so the number lands between .tar and .gz.
  write_file(folder / "a.tar.gz", "x");
  EXPECT_EQ(unique_file_url(folder / "a.tar.gz"), folder / "a.tar_1.gz");
}

TEST(UniqueFileUrl, ADanglingLinkCountsAsTaken) {
  ScratchFolder folder;
  // An existence check that follows links would call this name free, though the link already
  // occupies it.
  fs::create_symlink(folder / "missing-target", folder / "photo.jpg");
  EXPECT_EQ(unique_file_url(folder / "photo.jpg"), folder / "photo_1.jpg");
}

TEST(UrlFileSize, SizeOfFilesAndZeroWithALogLineOnFailure) {
  nova::test::LogCapture log;
  ScratchFolder folder;
  write_file(folder / "five", "12345");
  write_file(folder / "empty", "");
  EXPECT_EQ(url_file_size(folder / "five"), 5);
  EXPECT_EQ(url_file_size(folder / "empty"), 0);
  // Must come before the absent file is measured, since that adds the very line ruled out here.
  EXPECT_THAT(log.text(), ::testing::Not(::testing::HasSubstr("file_size")));

  EXPECT_EQ(url_file_size(folder / "absent"), 0);
  EXPECT_THAT(log.text(), ::testing::HasSubstr("file_size "));
}

TEST(UrlFileSize, FileReportingZeroIsReadWhole) {
  // Files under /proc report a size of 0 but have content.
  if (!fs::exists("/proc/self/status")) GTEST_SKIP() << "no /proc";
  EXPECT_GT(url_file_size("/proc/self/status"), 0);
}
