#include "Platform/System/AtomicFile.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, WritesAndCopiesReplaceTheTargetWithAnOwnerOnlyFile) {
  nova::test::ScopedUmask umask(0022);
  nova::test::ScratchFolder folder;
  const fs::path target = folder / "a.bin";
  nova::test::write_file(target, "old");
  nova::write_file_atomically(target, std::string("new\0bytes", 9));
  EXPECT_EQ(nova::test::read_file(target), std::string("new\0bytes", 9));
  EXPECT_EQ(nova::test::mode_of(target), 0600u);

  const fs::path copy = folder / "b.bin";
  nova::copy_file_atomically(target, copy);
  EXPECT_EQ(nova::test::read_file(copy), std::string("new\0bytes", 9));
  EXPECT_EQ(nova::test::mode_of(copy), 0600u);
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"a.bin", "b.bin"}));
}

TEST(AtomicFile, AFailureLeavesTheTargetAndNoTemporaryFile) {
  nova::test::ScratchFolder folder;
  const fs::path target = folder / "kept.txt";
  nova::test::write_file(target, "kept");
  EXPECT_THROW(nova::copy_file_atomically(folder / "missing", target), std::system_error);
  EXPECT_THROW(nova::copy_file_atomically(folder.path(), target), std::system_error) << "a folder is no file";
  fs::create_directory(folder / "sub");
  EXPECT_THROW(nova::write_file_atomically(folder / "sub", "x"), std::system_error) << "a folder is not replaced";
  EXPECT_THROW(nova::write_file_atomically(folder / "none" / "x", "x"), std::system_error);
  EXPECT_EQ(nova::test::read_file(target), "kept");
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"kept.txt", "sub"}));
}

}  // namespace
