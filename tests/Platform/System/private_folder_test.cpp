#include "Platform/System/DeviceInfo.h"
#include "Platform/System/PrivateFolder.h"
#include "Platform/System/UserDefaults.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using nova::test::ScratchFolder;

namespace {

mode_t mode_of(const fs::path& p) {
  struct stat info {};
  lstat(p.c_str(), &info);
  return info.st_mode & 0777;
}

}  // namespace

TEST(PrivateFolder, CreatesWithOwnerOnlyRightsAndNarrowsWiderOnes) {
  ScratchFolder scratch;
  fs::path folder = scratch / "a/b/private";
  nova::ensure_private_folder(folder);
  EXPECT_EQ(mode_of(folder), 0700u);

  fs::path wide = scratch / "wide";
  fs::create_directory(wide);
  chmod(wide.c_str(), 0777);
  nova::ensure_private_folder(wide);
  EXPECT_EQ(mode_of(wide), 0700u);
}

TEST(PrivateFolder, RefusesSymbolicLinksAndFiles) {
  ScratchFolder scratch;
  fs::create_directory(scratch / "elsewhere");
  fs::create_directory_symlink(scratch / "elsewhere", scratch / "link");
  EXPECT_THROW(nova::ensure_private_folder(scratch / "link"), std::system_error);

  nova::test::write_file(scratch / "file", "x");
  EXPECT_THROW(nova::ensure_private_folder(scratch / "file"), std::system_error);
}

TEST(PrivateFolder, TempFolderIsPerUserBelowTmpdir) {
  ScratchFolder scratch;
  nova::test::ScopedEnvironment env;
  env.set("TMPDIR", scratch.path().string());
  fs::path folder = nova::private_temp_folder();
  EXPECT_EQ(folder.parent_path(), scratch.path());
  EXPECT_EQ(folder.filename().string(), "nova-" + std::to_string(geteuid()));
  EXPECT_EQ(mode_of(folder), 0700u);
}

TEST(DeviceInfo, OsVersionKeepsThreeNumbers) {
  struct Case {
    const char* release;
    const char* expected;
  };
  for (const Case& c : {Case{"6.1.0-18-amd64", "6.1.0"}, Case{"5.15", "5.15.0"}, Case{"4.19.260+", "4.19.260"},
                        Case{"", "0.0.0"}}) {
    EXPECT_EQ(nova::device::os_version_from_release(c.release), c.expected) << c.release;
  }
}

TEST(DeviceInfo, MachineUuidIsStableApplicationSpecificAndNeverTheRawId) {
  const std::string machine_id = "0123456789abcdef0123456789abcdef";
  auto a = nova::device::app_specific_uuid_from(machine_id, "org.example.One");
  auto b = nova::device::app_specific_uuid_from(machine_id + "\n", "org.example.One");
  auto c = nova::device::app_specific_uuid_from(machine_id, "org.example.Two");
  ASSERT_TRUE(a && c);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(a->size(), 36u);
  EXPECT_EQ(a->find("0123456789"), std::string::npos);
  EXPECT_FALSE(nova::device::app_specific_uuid_from("", "org.example.One"));
}

TEST(UserDefaults, ValuesSurviveReopeningAndRegisteredDefaultsAnswerOnlyWhenUnset) {
  ScratchFolder scratch;
  fs::path file = scratch / "conf/user-defaults.ini";
  {
    nova::UserDefaults defaults(file);
    EXPECT_EQ(defaults.integer_for_key("xlog_run"), 0);
    defaults.set_integer("xlog_run", 41);
    defaults.set_string("last_email", "a=b;c@example.org");
    defaults.set_bool("flag", true);
    ASSERT_TRUE(defaults.synchronize());
  }
  nova::UserDefaults reopened(file);
  EXPECT_EQ(reopened.integer_for_key("xlog_run"), 41);
  EXPECT_EQ(reopened.string_for_key("last_email"), "a=b;c@example.org");
  EXPECT_TRUE(reopened.bool_for_key("flag"));
  reopened.register_default("flag", "false");
  reopened.register_default("other", "7");
  EXPECT_TRUE(reopened.bool_for_key("flag"));
  EXPECT_EQ(reopened.integer_for_key("other"), 7);
}
