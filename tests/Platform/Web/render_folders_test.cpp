// The render scheme serves a file only when it is a regular file inside its registered folder,
// whatever the URL does with "..", escapes or links.
#include "Platform/Web/RenderFolders.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

using nova::web::RenderFolders;
namespace fs = std::filesystem;

namespace {

// Checks the mapping between nova-render URLs and files in both directions, and then the opening
// of what was mapped. resolve turns a URL into a canonical path or nothing, and url_for turns a
// path into a URL. open_file takes a path that was resolved earlier and gives a file with
// descriptor, size and path, while open goes from the URL to the file in one call. The host of a
// URL is the key a folder was added under, so add has to come first. The fixture keeps a
// RenderFolders of its own, and the swap test builds a fresh tree for each case because it changes
// the tree.
class RenderFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render_ = scratch_ / "Render";
    fs::create_directories(render_ / "thread-1" / "assets");
    nova::test::write_file(render_ / "thread-1" / "index.html", "<p>page</p>");
    nova::test::write_file(render_ / "thread-1" / "assets" / "style.css", "p{}");
    nova::test::write_file(render_ / "thread-1" / "with space.png", "png");
    // Really exists next to the render folder, so a refused URL that leads here is refused for its
    // place and not because the file is missing.
    nova::test::write_file(scratch_ / "secret.txt", "outside");
    fs::create_symlink(scratch_ / "secret.txt", render_ / "thread-1" / "link-out.txt");
    fs::create_symlink(render_ / "thread-1" / "index.html", render_ / "thread-1" / "link-in.html");
    // Points to the parent of the render folder, so "dir-out/secret.txt" names an existing file
    // reached through a linked folder in the middle of the path.
    fs::create_directory_symlink(scratch_.path(), render_ / "thread-1" / "dir-out");
    ASSERT_TRUE(folders_.add("render", render_));
  }

  nova::test::ScratchFolder scratch_;
  fs::path render_;
  RenderFolders folders_;
};

TEST_F(RenderFoldersTest, OnlyRegularFilesInsideTheFolderAreServed) {
  // Resolved paths have their links followed, and the scratch folder may itself lie behind a link,
  // so the expected paths start from the canonical folder.
  const fs::path real = fs::canonical(render_);
  // The place is judged after decoding: "%2e%2e" is ".." and "%2f" is "/", so
  // "thread-1/..%2f..%2fsecret.txt" climbs from thread-1 past Render to the secret file. A ".."
  // that ends inside the folder is still allowed.
  struct Case {
    // Query and fragment are not part of the file name: "style.css?v=2#top" serves style.css.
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
  // The way back gives the canonical path, so a URL made by url_for can be handed straight to
  // resolve.
  EXPECT_EQ(folders_.resolve(*url), fs::canonical(render_ / "thread-1" / "index.html"));
  EXPECT_FALSE(folders_.url_for(scratch_ / "secret.txt"));
  // The registered folder itself has no URL, just as resolve refuses a folder.
  EXPECT_FALSE(folders_.url_for(render_));
}

TEST_F(RenderFoldersTest, KeysAreCheckedAndFoldersMustExist) {
  // The key becomes the host of the URL. An upper-case letter, a slash (which would begin the
  // path) and an empty key are each refused.
  EXPECT_FALSE(folders_.add("Render", render_));
  EXPECT_FALSE(folders_.add("a/b", render_));
  EXPECT_FALSE(folders_.add("", render_));
  EXPECT_FALSE(folders_.add("composer", scratch_ / "missing"));
  // A folder inside one that is already registered may have a key of its own. The same index.html
  // is then reachable under both keys, and removing "render" must leave the other working.
  EXPECT_TRUE(folders_.add("render-composer", render_ / "thread-1"));
  folders_.remove("render");
  EXPECT_FALSE(folders_.resolve("nova-render://render/thread-1/index.html"));
  EXPECT_TRUE(folders_.resolve("nova-render://render-composer/index.html"));
}

// The check and the opening are two steps: whatever is put in place of a checked path in
// between (a link at any level, another folder, a FIFO) is not opened.
TEST(RenderFoldersOpening, NothingSwappedInAfterTheCheckIsOpened) {
  // An empty swap leaves the tree alone, and an empty content means that the opening must be
  // refused.
  struct Case {
    const char* name;
    std::string url;
    std::function<void(const fs::path& render, const fs::path& outside)> swap;
    std::optional<std::string> content;
  } cases[] = {
      {"unchanged", "nova-render://render/thread-1/index.html", {}, "<p>page</p>"},
      {"a link the check resolved", "nova-render://render/thread-1/link-in.html", {}, "<p>page</p>"},
      {"the file becomes a link out", "nova-render://render/thread-1/assets/style.css",
       [](const fs::path& render, const fs::path& outside) {
         fs::remove(render / "thread-1" / "assets" / "style.css");
         // The target exists and is readable, so an opening that followed the link would succeed
         // with the text "outside".
         fs::create_symlink(outside / "thread-1" / "assets" / "style.css", render / "thread-1" / "assets" / "style.css");
       },
       std::nullopt},
      {"a folder on the way becomes a link out", "nova-render://render/thread-1/assets/style.css",
       [](const fs::path& render, const fs::path& outside) {
         // Renamed rather than removed, to free the name for a link one level above the file that
         // is asked for.
         fs::rename(render / "thread-1", render / "thread-1-moved");
         fs::create_directory_symlink(outside / "thread-1", render / "thread-1");
       },
       std::nullopt},
      {"a link to a copy inside the folder", "nova-render://render/thread-1/index.html",
       [](const fs::path& render, const fs::path&) {
         // The link leads to the very same content, still inside the registered folder. It is
         // refused all the same, because a resolved path has no links left and one that appears
         // later means the path has changed.
         fs::rename(render / "thread-1", render / "thread-1-moved");
         fs::create_directory_symlink(render / "thread-1-moved", render / "thread-1");
       },
       std::nullopt},
      {"the registered folder becomes a link", "nova-render://render/thread-1/index.html",
       [](const fs::path& render, const fs::path& outside) {
         fs::rename(render, render.parent_path() / "Render-moved");
         fs::create_directory_symlink(outside, render);
       },
       std::nullopt},
      {"the registered folder is replaced by another one", "nova-render://render/thread-1/index.html",
       [](const fs::path& render, const fs::path& outside) {
         fs::rename(render, render.parent_path() / "Render-moved");
         // No link is involved here: the path consists of plain folders and a regular file. Only
         // the identity of the folder that was registered tells the two apart, so comparing names
         // is not enough.
         fs::rename(outside, render);
       },
       std::nullopt},
      {"the file becomes a FIFO", "nova-render://render/thread-1/index.html",
       [](const fs::path& render, const fs::path&) {
         fs::remove(render / "thread-1" / "index.html");
         // Opening a FIFO for reading normally blocks until a writer comes, so a plain open would
         // hang the test instead of failing it.
         ASSERT_EQ(::mkfifo((render / "thread-1" / "index.html").c_str(), 0600), 0);
       },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nova::test::ScratchFolder scratch;
    const fs::path render = fs::canonical(scratch.path()) / "Render";
    const fs::path outside = fs::canonical(scratch.path()) / "Outside";
    // Both trees have the same layout and differ only in their text, so whatever path a swap
    // redirects also exists on the other side and the content tells which one was read.
    for (const fs::path& root : {render, outside}) {
      fs::create_directories(root / "thread-1" / "assets");
      const std::string text = root == render ? "<p>page</p>" : "outside";
      nova::test::write_file(root / "thread-1" / "index.html", text);
      nova::test::write_file(root / "thread-1" / "assets" / "style.css", text);
    }
    fs::create_symlink(render / "thread-1" / "index.html", render / "thread-1" / "link-in.html");
    RenderFolders folders;
    ASSERT_TRUE(folders.add("render", render));

    // Resolved before the swap, so each case passes the check and only the opening is left to
    // notice the change.
    const auto real = folders.resolve(c.url);
    ASSERT_TRUE(real);
    if (c.swap) c.swap(render, outside);
    auto file = folders.open_file(*real);
    // Compared as an assertion, so that content is known to be set whenever the lines below read
    // it.
    ASSERT_EQ(file.has_value(), c.content.has_value());
    if (!file) continue;
    std::string text(file->size(), '\0');
    ASSERT_EQ(::read(file->fd(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(text, *c.content);
    // The file reports the resolved path: for link-in.html that is index.html, not the link.
    EXPECT_EQ(file->path(), *real);
  }
}

TEST_F(RenderFoldersTest, OpeningAUrlChecksItFirst) {
  EXPECT_TRUE(folders_.open("nova-render://render/thread-1/index.html"));
  // Exists and can be read through the link, so the refusal has to come from the check on the URL.
  EXPECT_FALSE(folders_.open("nova-render://render/thread-1/link-out.txt"));
  EXPECT_FALSE(folders_.open("nova-render://render/thread-1/dir-out/secret.txt"));
  EXPECT_FALSE(folders_.open_file(scratch_ / "secret.txt"));  // not below a registered folder
}

}  // namespace
