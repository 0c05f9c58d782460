// The picture of the empty inbox: the day's key, the index, the cache and the random picture.
#include "List/InboxZero/VLMInboxZeroImageManager.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;

namespace {

class InboxZeroImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(resources());
    for (const char* name : {"dawn.jpg", "dusk.jpg", "sea.jpg"}) nova::test::write_file(resources() / name, name);
  }
  fs::path resources() const { return scratch.path() / "InboxZeroImages"; }
  VLMInboxZeroImageManager manager_on(int day) {
    return VLMInboxZeroImageManager(resources(), [day] { return day; });
  }
  void write_index(const std::string& text) { nova::test::write_file(resources() / "index.txt", text); }

  nova::test::ScratchFolder scratch;
};

TEST_F(InboxZeroImageTest, PictureOfTheDayIsTheFirstEntryWithTheDaysKey) {
  write_index("  001-dawn.jpg\t\n\n001-dusk.jpg\n0011.jpg\n011-eleven.jpg\n000-leap.JPG\r\n365-last.jpg\n");
  struct Case {
    int day;
    std::optional<std::string> picture;
  };
  for (const Case& c : {Case{1, "001-dawn.jpg"}, Case{11, "011-eleven.jpg"}, Case{366, "000-leap.JPG"},
                        Case{365, "365-last.jpg"}, Case{200, std::nullopt}}) {
    VLMInboxZeroImageManager manager = manager_on(c.day);
    manager.load_index();
    EXPECT_EQ(manager.image_name_of_the_day(), c.picture) << c.day;
  }
  VLMInboxZeroImageManager manager = manager_on(1);
  manager.load_index();
  EXPECT_EQ(manager.image_cache_index(),
            (std::vector<std::string>{"001-dawn.jpg", "001-dusk.jpg", "0011.jpg", "011-eleven.jpg", "000-leap.JPG",
                                      "365-last.jpg"}));
  // "0011.jpg" answers day 1 only once the lines before it are gone.
  write_index("0011.jpg\n011-eleven.jpg\n");
  manager.load_index();
  EXPECT_EQ(manager.image_name_of_the_day(), "0011.jpg");
  // A missing index leaves the one loaded before.
  fs::remove(resources() / "index.txt");
  manager.load_index();
  EXPECT_EQ(manager.image_cache_index().size(), 2u);
}

TEST_F(InboxZeroImageTest, CachedPictureOfTheDayWinsElseARandomPictureNeverTheIndex) {
  write_index("001-dawn.jpg\n001-dusk.jpg\n");
  VLMInboxZeroImageManager manager = manager_on(1);
  manager.load_index();
  manager.prepare_cache((scratch.path() / "app").string());
  ASSERT_TRUE(manager.image_cache_path());
  EXPECT_EQ(*manager.image_cache_path(), (scratch.path() / "app" / "InboxZeroImages").string());

  // An empty cache: random pictures of the resources, all of them in time, never the index.
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const auto picture = manager.current_image();
    ASSERT_TRUE(picture);
    EXPECT_EQ(fs::path(*picture).parent_path(), resources());
    seen.insert(fs::path(*picture).filename().string());
  }
  EXPECT_EQ(seen, (std::set<std::string>{"dawn.jpg", "dusk.jpg", "sea.jpg"}));

  // Only the day's first entry is looked for in the cache.
  nova::test::write_file(fs::path(*manager.image_cache_path()) / "001-dusk.jpg", "dusk");
  EXPECT_NE(fs::path(*manager.current_image()).parent_path(), fs::path(*manager.image_cache_path()));
  nova::test::write_file(fs::path(*manager.image_cache_path()) / "001-dawn.jpg", "dawn");
  EXPECT_EQ(*manager.current_image(), (fs::path(*manager.image_cache_path()) / "001-dawn.jpg").string());
}

TEST_F(InboxZeroImageTest, NoIndexOrNoPicturesOrNoFolder) {
  VLMInboxZeroImageManager manager = manager_on(1);
  manager.load_index();
  EXPECT_TRUE(manager.image_cache_index().empty());
  EXPECT_TRUE(manager.current_image()) << "without an index a random picture";

  for (const char* name : {"dawn.jpg", "dusk.jpg", "sea.jpg"}) fs::remove(resources() / name);
  write_index("001-dawn.jpg\n");
  EXPECT_FALSE(manager.current_image()) << "the index is never a picture";
  EXPECT_FALSE(VLMInboxZeroImageManager(scratch.path() / "absent").current_image());
}

TEST_F(InboxZeroImageTest, CacheFolderThatCannotBeMadeIsLoggedAndNeverConsulted) {
  nova::test::LogCapture logs;
  nova::test::write_file(scratch.path() / "file", "in the way");
  VLMInboxZeroImageManager manager = manager_on(1);
  manager.prepare_cache((scratch.path() / "file").string());
  EXPECT_FALSE(manager.image_cache_path());
  const std::string text = logs.text();
  const std::size_t first = text.find("create inbox zero path ");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("create inbox zero path ", first + 1), std::string::npos);
  manager.prepare_cache(std::nullopt);
  EXPECT_FALSE(manager.image_cache_path());
  EXPECT_TRUE(manager.current_image());
}

TEST_F(InboxZeroImageTest, ResourcesOfTheProgramHoldPicturesAndADayForEachDay) {
  VLMInboxZeroImageManager& shared = VLMInboxZeroImageManager::shared();
  shared.load_index();
  EXPECT_EQ(shared.image_cache_index().size(), 366u);
  const auto picture = shared.current_image();
  ASSERT_TRUE(picture);
  EXPECT_NE(fs::path(*picture).filename(), "index.txt");
}

// The program's own pictures come from its resource bundle, not from a folder on disk, and they
// are JPEG files.
TEST(InboxZeroBundleTest, PicturesComeWithTheProgram) {
  VLMInboxZeroImageManager manager = VLMInboxZeroImageManager::bundled();
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::optional<std::string> picture = manager.current_image();
    ASSERT_TRUE(picture);
    ASSERT_TRUE(picture->starts_with("resource:///")) << *picture;
    seen.insert(*picture);
  }
  EXPECT_FALSE(seen.contains("resource:///org/novamail/Nova/InboxZeroImages/index.txt"));
  EXPECT_GT(seen.size(), 1u);
  for (const std::string& picture : seen) {
    GFile* file = g_file_new_for_uri(picture.c_str());
    gchar* bytes = nullptr;
    gsize size = 0;
    EXPECT_TRUE(g_file_load_contents(file, nullptr, &bytes, &size, nullptr, nullptr)) << picture;
    EXPECT_TRUE(size > 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8)
        << picture << " is not a JPEG file";
    g_free(bytes);
    g_object_unref(file);
  }
}

}  // namespace
