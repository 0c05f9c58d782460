/*
 * Runs VLMConfig's setup against real folders and compares its path fields with what is then on
 * disk. The ConfigTest cases share a fixture that moves the home and runtime folders into a
 * scratch folder, so each starts from an empty tree. Setup fills the fields step by step, which
 * the failure cases use to see how far it came. The plain Config cases at the end cover parsing of
 * raw values and the settings read from user defaults, and need no private home.
 */
#include "Core/Config/VLMAppDisplayTitle.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMError.h"
#include "Platform/System/UserDefaults.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using nova::test::read_file;
using nova::test::write_file;

// Gives each test its own home, so folders left by one test cannot change the outcome of another.
// The display title is a global and is set again before each test because one of them changes it.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nova::test::use_private_home(env_, scratch_.path());
    app_display_title = "Nova";
  }
  // The folder name is the one passed to setup, not the display title "Nova".
  fs::path app() const { return scratch_ / "home/.local/share/NovaOSX7"; }

  // Declared before env_, so it is built first and destroyed last: the folder outlives the object
  // holding the environment that points into it.
  nova::test::ScratchFolder scratch_;
  nova::test::ScopedEnvironment env_;
};

TEST_F(ConfigTest, BuildsTheTreeAndFillsThePathFields) {
  VLMConfig config;
  config.setup(VLMEnvironment::pub, std::string("NovaOSX7"));
  EXPECT_EQ(config.environment, VLMEnvironment::pub);
  EXPECT_EQ(config.device_type, DeviceType::mac);
  EXPECT_EQ(config.app_path, app().string());
  EXPECT_EQ(config.app_data_path, (app() / "Database").string());
  EXPECT_EQ(config.app_file_path, (app() / "Files").string());
  EXPECT_EQ(config.pref_path, (app() / "Preferences").string());
  EXPECT_EQ(config.app_icons_path, (app() / "Icons").string());
  EXPECT_EQ(config.app_render_path, (app() / "Render/1").string());
  EXPECT_EQ(config.app_render_icon_path, (app() / "Render/1/Icons").string());
  EXPECT_EQ(config.app_render_assets_path, (app() / "Render/1/Assets").string());
  EXPECT_EQ(config.app_html_composer_path, (app() / "RenderComposer/1").string());
  EXPECT_EQ(config.app_composer_assets_path, (app() / "RenderComposer/1/Assets").string());
  EXPECT_EQ(config.app_html_signature_path, (app() / "RenderSignature/1").string());
  EXPECT_EQ(config.app_signature_assets_path, (app() / "RenderSignature/1/Assets").string());
  EXPECT_EQ(config.app_custom_temp_path, (app() / "tmp").string());
  // Unlike the rest of the tree, this folder lies outside the application folder, so emptying
  // "tmp" does not touch the attachment cache in it.
  fs::path temp = scratch_ / "run/nova";  // in the session's runtime folder
  EXPECT_EQ(config.app_system_temp_path, temp.string());
  EXPECT_EQ(config.app_attach_cache_path, (temp / "AttachCache").string());
  // The comparisons above look at text only; this loop shows that setup also created the folders.
  // The fields are optionals, hence the dereference.
  for (const auto& field : {config.app_data_path, config.app_render_assets_path, config.app_composer_assets_path,
                            config.app_signature_assets_path, config.app_attach_cache_path,
                            config.app_custom_temp_path}) {
    EXPECT_TRUE(fs::is_directory(*field)) << *field;
  }
  EXPECT_TRUE(config.app_id && !config.app_id->empty());
  EXPECT_TRUE(config.app_version && config.os_version && config.os_system);
}

// Setup doubles as cleanup at launch. Render folders and "tmp" hold content that can be made
// again, while the database, account files, preferences, icons and cached attachments must
// survive.
TEST_F(ConfigTest, SecondLaunchEmptiesRenderFoldersAndTmpButKeepsTheRest) {
  VLMConfig first;
  first.setup(VLMEnvironment::pub, std::string("NovaOSX7"));
  const char* kept[] = {"Database/store.sqlite", "Files/acct/info", "Preferences/preference.plist", "Icons/a.png"};
  const char* dropped[] = {"Render/1/page.html", "Render/old/x", "RenderComposer/1/c.html",
                           "RenderSignature/1/s.html", "tmp/t.bin"};
  for (const char* f : kept) write_file(app() / f, "keep");
  // "Render/old/x" lies outside the current version folder, so the whole "Render" folder has to be
  // emptied, not just "Render/1".
  for (const char* f : dropped) write_file(app() / f, "drop");
  write_file(fs::path(*first.app_attach_cache_path) / "cached.pdf", "keep");

  // A fresh object on the same folders stands for the next launch.
  VLMConfig second;
  second.setup(VLMEnvironment::pub, std::string("NovaOSX7"));
  for (const char* f : kept) EXPECT_EQ(read_file(app() / f), "keep") << f;
  for (const char* f : dropped) EXPECT_FALSE(fs::exists(app() / f)) << f;
  EXPECT_EQ(read_file(fs::path(*second.app_attach_cache_path) / "cached.pdf"), "keep");
  EXPECT_TRUE(fs::is_directory(app() / "tmp"));
  // The folder itself has to be there again after its content is gone, since app_custom_temp_path
  // points to it.
  EXPECT_TRUE(fs::is_empty(app() / "tmp"));
}

TEST_F(ConfigTest, RenderVersionNamesTheViewerFolderAndTheOldVersionGoes) {
  VLMConfig first;
  first.setup(VLMEnvironment::pub, std::string("NovaOSX7"));
  VLMConfig second;
  // Must be set before setup, which builds the path from it. Left alone it gives "Render/1", as in
  // the first object.
  second.html_render_version = "2";
  second.setup(VLMEnvironment::pub, std::string("NovaOSX7"));
  EXPECT_EQ(second.app_render_path, (app() / "Render/2").string());
  EXPECT_FALSE(fs::exists(app() / "Render/1"));
}

TEST_F(ConfigTest, DisplayTitleNamesTheFolderWhenNoNameIsGiven) {
  app_display_title = "Nova Test";
  VLMConfig config;
  // Only the path step is run here. With no name given, the global title decides the folder, space
  // included.
  config.setup_paths(std::nullopt);
  EXPECT_EQ(config.app_path, (scratch_ / "home/.local/share/Nova Test").string());
}

TEST_F(ConfigTest, SystemTempFolderIsPrivate) {
  VLMConfig config;
  config.setup(VLMEnvironment::pub, std::string("NovaOSX7"));
  struct stat info {};
  // lstat does not follow a link, so the mode read is that of the entry itself.
  ASSERT_EQ(lstat(config.app_system_temp_path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(lstat(config.app_attach_cache_path->c_str(), &info), 0);
  // The mask 077 keeps the group and other bits; the owner's bits are left open here.
  EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(ConfigTest, TheTreeIsOwnerOnlyWhateverTheUmaskAndAnOlderRunsWideFoldersAreNarrowed) {
  // With this umask a plain mkdir would give 0755, so 0700 below can only come from modes that are
  // set explicitly.
  nova::test::ScopedUmask umask(0022);
  fs::create_directories(app() / "Database");
  // chmod ignores the umask, so both folders really are 0755 before setup starts.
  for (const fs::path& wide : {app(), app() / "Database"}) chmod(wide.c_str(), 0755);
  chmod((scratch_ / "home").c_str(), 0755);
  VLMConfig config;
  config.setup(VLMEnvironment::pub, std::string("NovaOSX7"));
  for (const auto& field :
       {config.app_path, config.app_data_path, config.app_file_path, config.pref_path, config.app_icons_path,
        config.app_render_path, config.app_render_icon_path, config.app_render_assets_path,
        config.app_html_composer_path, config.app_composer_assets_path, config.app_html_signature_path,
        config.app_signature_assets_path, config.app_custom_temp_path}) {
    EXPECT_EQ(nova::test::mode_of(*field), 0700u) << *field;
  }
  // These parents of the versioned folders have no field in the config, so they are checked by
  // name.
  for (const char* render : {"Render", "RenderComposer", "RenderSignature"}) {
    EXPECT_EQ(nova::test::mode_of(app() / render), 0700u) << render;
  }
  EXPECT_EQ(nova::test::mode_of(scratch_ / "home"), 0755u);  // not Nova's: left as it was
}

TEST_F(ConfigTest, SymlinkedSystemTempFolderFailsTheSetup) {
  fs::create_directories(scratch_ / "elsewhere");
  // The link takes the exact name setup wants for its temp folder inside the runtime folder. Setup
  // must refuse it, because files would otherwise end up wherever the link points.
  fs::create_directory_symlink(scratch_ / "elsewhere", scratch_ / "run/nova");
  VLMConfig config;
  EXPECT_THROW(config.setup(VLMEnvironment::pub, std::string("NovaOSX7")), VLMError);
  // The cache lies inside the refused folder, so its field must stay empty.
  EXPECT_FALSE(config.app_attach_cache_path);
  EXPECT_TRUE(config.app_data_path);  // set before the failing step
}

// The fallback folder has a predictable name in a shared temp folder, where another user can
// occupy it first. Setup must then neither fail nor use what it finds, but take a different name
// in the same place.
TEST_F(ConfigTest, WithoutAPrivateRuntimeFolderNobodyCanBlockTheTempFolderByTakingItsNameFirst) {
  const fs::path tmp = scratch_ / "tmp";
  // The name setup would use first: "nova-" and the effective user id, for example "nova-1000".
  const fs::path predictable = tmp / ("nova-" + std::to_string(geteuid()));
  struct Case {
    const char* what;
    bool runtime_is_shared;  // else there is no runtime folder at all
    std::function<void()> block;
  };
  // The order matters: the third case links to "elsewhere", which the first case creates.
  std::vector<Case> cases = {
      {"a link to elsewhere", false,
       [&] {
         fs::create_directories(scratch_ / "elsewhere");
         fs::create_directory_symlink(scratch_ / "elsewhere", predictable);
       }},
      {"a file", false, [&] { write_file(predictable, "taken"); }},
      {"a link, with a runtime folder others may enter", true,
       [&] { fs::create_directory_symlink(scratch_ / "elsewhere", predictable); }},
  };
  if (geteuid() == 0) {  // only root can give a folder to another user
    // A failed ASSERT leaves just this lambda, and the loop below still goes on to run setup.
    cases.push_back({"a folder of another user", false, [&] {
                       fs::create_directory(predictable);
                       ASSERT_EQ(chown(predictable.c_str(), 65534, 65534), 0);
                     }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes a link itself and not its target, so "elsewhere" stays in place for the later case.
    fs::remove_all(predictable);
    c.block();
    if (c.runtime_is_shared) {
      // At 0755 other users may enter the runtime folder, so it no longer counts as private and
      // setup falls back to the temp folder.
      chmod((scratch_ / "run").c_str(), 0755);
    } else {
      env_.unset("XDG_RUNTIME_DIR");
    }
    VLMConfig config;
    ASSERT_NO_THROW(config.setup(VLMEnvironment::pub, std::string("NovaOSX7")));
    const fs::path temp = config.app_system_temp_path;
    EXPECT_EQ(temp.parent_path(), tmp);
    EXPECT_NE(temp, predictable);
    struct stat info {};
    ASSERT_EQ(lstat(temp.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The folder must belong to this user: an owner can change the mode again, so 0700 on somebody
    // else's folder would protect nothing.
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(config.app_attach_cache_path, (temp / "AttachCache").string());
    EXPECT_TRUE(fs::is_directory(temp / "AttachCache"));
    // The loop changes shared state, so the mode and the variable are put back before the next
    // case.
    chmod((scratch_ / "run").c_str(), 0700);
    env_.set("XDG_RUNTIME_DIR", (scratch_ / "run").string());
  }
}

TEST_F(ConfigTest, UncreatableFolderFailsWithTheFileSystemError) {
  // A plain file at the application path makes creating the folder fail at the first step.
  write_file(app(), "a file where the folder should be");
  VLMConfig config;
  // Caught by hand because the error's content is checked, not just its type.
  try {
    config.setup(VLMEnvironment::pub, std::string("NovaOSX7"));
    FAIL() << "setup should fail";
  } catch (const VLMError& error) {
    EXPECT_TRUE(error.is_foreign());
  }
  // Nothing may be filled in when the first step fails, or callers would see a path that does not
  // exist.
  EXPECT_FALSE(config.app_path);
  EXPECT_FALSE(config.device_type);
}

TEST(Config, DeviceFamily) {
  struct Case {
    std::optional<std::string> model;
    std::optional<std::string> family;
  };
  // The first non-empty piece between commas is taken and its digits are dropped: "MacBookPro18,3"
  // gives "MacBookPro18", then "MacBookPro". Spaces stay, even at the end. A first piece of digits
  // alone gives an empty text, while a model without any piece gives no value.
  const Case cases[] = {
      {"MacBookPro18,3", "MacBookPro"}, {"Mac14,2", "Mac"},  {"ThinkPad X1 Carbon Gen 9", "ThinkPad X Carbon Gen "},
      {",,Model2,1", "Model"},          {"", std::nullopt}, {",,,", std::nullopt},
      {"123,4", ""},                    {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(VLMConfig::device_family_of(c.model), c.family) << c.model.value_or("(none)");
}

TEST(Config, EnvironmentFromRawValueIsExact) {
  EXPECT_EQ(environment_from_raw("DEV"), VLMEnvironment::dev);
  EXPECT_EQ(environment_from_raw("PUB"), VLMEnvironment::pub);
  EXPECT_EQ(environment_from_raw("PRD"), VLMEnvironment::prd);
  // Case and trailing spaces count, so near misses give no value instead of a guess.
  for (const char* other : {"dev", "Prd", "", "PRD "}) EXPECT_FALSE(environment_from_raw(other)) << other;
  EXPECT_EQ(device_type_from_raw(0), DeviceType::mac);
  EXPECT_EQ(device_type_from_raw(2), DeviceType::ipad);
  EXPECT_FALSE(device_type_from_raw(3));
  EXPECT_FALSE(device_type_from_raw(-1));
}

TEST(Config, HtmlMaxNestingIsAUserDefaultOf512UnlessSetToAPositiveNumber) {
  nova::test::ScratchFolder scratch;
  nova::UserDefaults defaults(scratch / "user-defaults.ini");
  VLMConfig config;
  EXPECT_EQ(config.html_max_nesting, 512u);
  // One config object is used throughout, so 0 following 1 shows that a rejected value brings back
  // 512 and does not leave the earlier number standing.
  for (const auto& [stored, read] : std::vector<std::pair<std::optional<std::int64_t>, std::size_t>>{
           {std::nullopt, 512}, {2000, 2000}, {1, 1}, {0, 512}, {-5, 512}}) {
    // -1000 merely labels the row with nothing stored; it is not a value under test.
    SCOPED_TRACE(stored.value_or(-1000));
    if (stored) {
      defaults.set_integer("html_max_nesting", *stored);
    } else {
      defaults.remove("html_max_nesting");
    }
    config.read_settings(defaults);
    EXPECT_EQ(config.html_max_nesting, read);
  }
  // Text that is no number is treated like a missing setting.
  defaults.set_string("html_max_nesting", "deep");
  config.read_settings(defaults);
  EXPECT_EQ(config.html_max_nesting, 512u);
}

TEST(Config, ExtendedTestIsAUserDefaultThatIsOffUnlessSet) {
  nova::test::ScratchFolder scratch;
  nova::UserDefaults defaults(scratch / "user-defaults.ini");
  VLMConfig config;
  EXPECT_FALSE(config.extended_test);
  config.read_settings(defaults);
  EXPECT_FALSE(config.extended_test);
  defaults.set_bool("extended_test", true);
  config.read_settings(defaults);
  EXPECT_TRUE(config.extended_test);
  // A stored false must switch the flag off again after it was on.
  defaults.set_bool("extended_test", false);
  config.read_settings(defaults);
  EXPECT_FALSE(config.extended_test);
}
