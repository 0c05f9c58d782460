#include "Platform/System/DeviceInfo.h"
#include "Platform/System/PrivateFile.h"
#include "Platform/System/PrivateFolder.h"
#include "Platform/System/UserDefaults.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(OwnerOnlyFolder, MadeOwnerOnlyWhateverTheUmaskAndNarrowedUpToItsRootOnly) {
  ScratchFolder scratch;
  nova::test::ScopedUmask umask(0022);
  const fs::path home = scratch / "home";
  fs::create_directory(home);
  chmod(home.c_str(), 0755);
  const fs::path own = home / ".local/state/app";

  nova::make_owner_only_folder(own / "Logs", own);
  for (const fs::path& made : {home / ".local", home / ".local/state", own, own / "Logs"}) {
    EXPECT_EQ(mode_of(made), 0700u) << made;
  }

  // What an older run left readable to others: narrowed from the root down, nothing above it.
  for (const fs::path& wide : {home / ".local/state", own, own / "Logs"}) chmod(wide.c_str(), 0755);
  nova::make_owner_only_folder(own / "Logs", own);
  EXPECT_EQ(mode_of(own / "Logs"), 0700u);
  EXPECT_EQ(mode_of(own), 0700u);
  EXPECT_EQ(mode_of(home / ".local/state"), 0755u);
  EXPECT_EQ(mode_of(home), 0755u);

  // Without a root (or with one that is no ancestor) only the folder itself.
  chmod(own.c_str(), 0755);
  chmod((own / "Logs").c_str(), 0750);
  nova::make_owner_only_folder(own / "Logs", scratch / "elsewhere");
  EXPECT_EQ(mode_of(own / "Logs"), 0700u);
  EXPECT_EQ(mode_of(own), 0755u);

  // A link to a folder kept elsewhere is followed.
  fs::create_directory(scratch / "disk");
  chmod((scratch / "disk").c_str(), 0755);
  fs::create_directory_symlink(scratch / "disk", home / "linked");
  nova::make_owner_only_folder(home / "linked");
  EXPECT_EQ(mode_of(scratch / "disk"), 0700u);

  nova::test::write_file(scratch / "file", "x");
  EXPECT_THROW(nova::make_owner_only_folder(scratch / "file/sub"), std::system_error);
}

TEST(OwnerOnlyFile, MadeOwnerOnlyWhateverTheUmaskAndNarrowedWhenOpened) {
  ScratchFolder scratch;
  nova::test::ScopedUmask umask(0);
  const fs::path file = scratch / "store.sqlite";
  int fd = nova::open_owner_only_file(file, O_RDWR);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(mode_of(file), 0600u);

  chmod(file.c_str(), 0664);
  fd = nova::open_owner_only_file(file, O_RDONLY);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(mode_of(file), 0600u);

  const fs::path log = scratch / "events.log";
  ASSERT_TRUE(nova::write_owner_only_file(log, "one\n", true));
  ASSERT_TRUE(nova::write_owner_only_file(log, "two\n", true));
  EXPECT_EQ(nova::test::read_file(log), "one\ntwo\n");
  EXPECT_EQ(mode_of(log), 0600u);
  ASSERT_TRUE(nova::write_owner_only_file(log, "new", false));
  EXPECT_EQ(nova::test::read_file(log), "new");
  EXPECT_FALSE(nova::write_owner_only_file(scratch / "missing/file", "x", false));

  chmod(log.c_str(), 0644);
  nova::narrow_to_owner(log);
  EXPECT_EQ(mode_of(log), 0600u);
  nova::narrow_to_owner(scratch / "absent");  // nothing to do
}

TEST(PrivateFolder, TempFolderIsNovaInThePrivateRuntimeFolderElseAFreshOneBelowTmpdir) {
  ScratchFolder scratch;
  nova::test::ScopedEnvironment env;
  env.set("TMPDIR", (scratch / "tmp").string());
  fs::create_directory(scratch / "run");
  chmod((scratch / "run").c_str(), 0700);
  env.set("XDG_RUNTIME_DIR", (scratch / "run").string());
  EXPECT_EQ(nova::private_temp_folder_path(), scratch / "run/nova");
  EXPECT_EQ(nova::make_private_temp_folder(nova::private_temp_folder_path()), scratch / "run/nova");
  EXPECT_EQ(mode_of(scratch / "run/nova"), 0700u);

  // A runtime folder that others may enter, a relative one, or none: no name is given.
  chmod((scratch / "run").c_str(), 0755);
  EXPECT_EQ(nova::private_temp_folder_path(), fs::path());
  env.set("XDG_RUNTIME_DIR", "run");
  EXPECT_EQ(nova::private_temp_folder_path(), fs::path());
  env.unset("XDG_RUNTIME_DIR");
  EXPECT_EQ(nova::private_temp_folder_path(), fs::path());

  // Then each folder is made with a fresh name below TMPDIR.
  const fs::path first = nova::make_private_temp_folder({});
  const fs::path second = nova::make_private_temp_folder({});
  EXPECT_NE(first, second);
  for (const fs::path& made : {first, second}) {
    EXPECT_EQ(made.parent_path(), scratch / "tmp");
    EXPECT_EQ(made.filename().string().rfind("nova-", 0), 0u) << made;
    EXPECT_EQ(mode_of(made), 0700u);
  }
}

TEST(UserDefaults, TheFileAndItsFolderAreOwnerOnly) {
  ScratchFolder scratch;
  nova::test::ScopedUmask umask(0022);
  const fs::path file = scratch / "config/app/user-defaults.ini";
  {
    nova::UserDefaults defaults(file);
    defaults.set_string("last_email", "a@example.org");
    ASSERT_TRUE(defaults.synchronize());
  }
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(file.parent_path()), 0700u);

  // A file an older run left readable to others is narrowed when it is opened.
  chmod(file.c_str(), 0644);
  nova::UserDefaults reopened(file);
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(reopened.string_for_key("last_email"), "a@example.org");
}

// What the end of the process relies on: a change not written yet reaches the file, and with
// nothing changed the file is left as it is.
TEST(UserDefaults, SynchronizeIfChangedWritesOnlyAChange) {
  ScratchFolder scratch;
  const fs::path file = scratch / "config/app/user-defaults.ini";
  nova::UserDefaults defaults(file);
  EXPECT_TRUE(defaults.synchronize_if_changed());
  EXPECT_FALSE(fs::exists(file));

  defaults.set_string("last_email", "a@example.org");
  ASSERT_TRUE(defaults.synchronize_if_changed());
  EXPECT_EQ(nova::UserDefaults(file).string_for_key("last_email"), "a@example.org");

  fs::remove(file);
  EXPECT_TRUE(defaults.synchronize_if_changed());
  EXPECT_FALSE(fs::exists(file));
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
