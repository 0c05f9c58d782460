// The render scheme serves a file only when it is a regular file inside its registered folder,
// whatever the URL does with "..", escapes or links.
#include "Platform/Web/RenderFolders.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

using nova::web::RenderFolders;
namespace fs = std::filesystem;

namespace {

class RenderFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render_ = scratch_ / "Render";
    fs::create_directories(render_ / "thread-1" / "assets");
    nova::test::write_file(render_ / "thread-1" / "index.html", "<p>page</p>");
    nova::test::write_file(render_ / "thread-1" / "assets" / "style.css", "p{}");
    nova::test::write_file(render_ / "thread-1" / "with space.png", "png");
    nova::test::write_file(scratch_ / "secret.txt", "outside");
    fs::create_symlink(scratch_ / "secret.txt", render_ / "thread-1" / "link-out.txt");
    fs::create_symlink(render_ / "thread-1" / "index.html", render_ / "thread-1" / "link-in.html");
    fs::create_directory_symlink(scratch_.path(), render_ / "thread-1" / "dir-out");
    ASSERT_TRUE(folders_.add("render", render_));
  }

  nova::test::ScratchFolder scratch_;
  fs::path render_;
  RenderFolders folders_;
};

TEST_F(RenderFoldersTest, OnlyRegularFilesInsideTheFolderAreServed) {
  const fs::path real = fs::canonical(render_);
  struct Case {
    std::string url;
    std::optional<fs::path> served;
  } cases[] = {
      {"nova-render://render/thread-1/index.html", real / "thread-1/index.html"},
      {"nova-render://render/thread-1/assets/style.css?v=2#top", real / "thread-1/assets/style.css"},
      {"nova-render://render/thread-1/with%20space.png", real / "thread-1/with space.png"},
      {"nova-render://render/thread-1/assets/../index.html", real / "thread-1/index.html"},  // still inside
      {"nova-render://render/thread-1/link-in.html", real / "thread-1/index.html"},
      {"nova-render://render//etc/hostname", std::nullopt},                // no absolute paths
      {"nova-render://render/../secret.txt", std::nullopt},
      {"nova-render://render/thread-1/%2e%2e/%2e%2e/secret.txt", std::nullopt},
      {"nova-render://render/thread-1/..%2f..%2fsecret.txt", std::nullopt},
      {"nova-render://render/thread-1/link-out.txt", std::nullopt},       // a link out
      {"nova-render://render/thread-1/dir-out/secret.txt", std::nullopt},
      {"nova-render://render/thread-1", std::nullopt},                    // a folder
      {"nova-render://render/thread-1/missing.html", std::nullopt},
      {"nova-render://render/thread-1/index.html%00.png", std::nullopt},  // an encoded NUL
      {"nova-render://render/thread-1/bad%zzescape", std::nullopt},
      {"nova-render://other/thread-1/index.html", std::nullopt},          // not registered
      {"file://" + (real / "thread-1/index.html").string(), std::nullopt},
      {"nova-render://render", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(folders_.resolve(c.url), c.served) << c.url;
}

TEST_F(RenderFoldersTest, UrlsForFilesInsideRegisteredFoldersOnly) {
  EXPECT_EQ(folders_.url_for(render_ / "thread-1" / "with space.png"),
            "nova-render://render/thread-1/with%20space.png");
  const auto url = folders_.url_for(render_ / "thread-1" / "index.html");
  ASSERT_TRUE(url);
  EXPECT_EQ(folders_.resolve(*url), fs::canonical(render_ / "thread-1" / "index.html"));
  EXPECT_FALSE(folders_.url_for(scratch_ / "secret.txt"));
  EXPECT_FALSE(folders_.url_for(render_));
}

TEST_F(RenderFoldersTest, KeysAreCheckedAndFoldersMustExist) {
  EXPECT_FALSE(folders_.add("Render", render_));
  EXPECT_FALSE(folders_.add("a/b", render_));
  EXPECT_FALSE(folders_.add("", render_));
  EXPECT_FALSE(folders_.add("composer", scratch_ / "missing"));
  EXPECT_TRUE(folders_.add("render-composer", render_ / "thread-1"));
  folders_.remove("render");
  EXPECT_FALSE(folders_.resolve("nova-render://render/thread-1/index.html"));
  EXPECT_TRUE(folders_.resolve("nova-render://render-composer/index.html"));
}

}  // namespace
