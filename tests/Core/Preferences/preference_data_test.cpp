/*
 * Drives a preference store against a scratch folder and checks three things together: the values
 * read back, the notifications posted, and the property list on disk. A change is handed to a
 * queue, which posts the notification and then saves, so the tests call wait_until_idle before
 * they look at recorded notifications or at the file. Reading a value needs no such wait. Where
 * the file format matters, the saved file is also read through the external plistutil tool, so the
 * check does not rest on the store's own writer.
 */
#include "Core/Preferences/VLMPreferenceData.h"
#include "Core/Preferences/VLMPropertyList.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <plist/plist.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using nova::test::read_file;
using nova::test::write_file;

namespace {

// The file as plistutil reads it, back as a dictionary.
std::optional<VLMPreferenceDictionary> read_with_plistutil(const fs::path& file) {
  // Error output is discarded; a failure shows through the exit status checked below.
  std::string command = "plistutil -f xml -i '" + file.string() + "' -o - 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[4096];
  // fread gives 0 at the end of the stream, so the loop collects output of any length in pieces of
  // up to 4096 bytes.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  // A non-zero status covers both a file the tool rejects and a tool that cannot be run, so the
  // output is parsed only after success.
  if (pclose(pipe) != 0) return std::nullopt;
  return vlm_plist_dictionary(output);
}

// Builds the full dictionary expected on disk. The extras go in last with insert_or_assign, so an
// extra with a default's key replaces that default, while a new key adds an entry.
VLMPreferenceDictionary defaults_plus(std::initializer_list<std::pair<const std::string, VLMPreferenceValue>> extra) {
  VLMPreferenceDictionary expected;
  for (const auto& [key, value] : vlm_pref::defaults()) expected.emplace(key, value);
  for (const auto& [key, value] : extra) expected.insert_or_assign(key, value);
  return expected;
}

// Records the notifications that one store posts, with the queue each arrived on.
class Recorder {
 public:
  struct Seen {
    std::string name;
    std::any value;
    bool has_info;
    std::string queue;
  };

  Recorder(const VLMPreferenceData& store, const std::string& name) {
    // The callback captures this, so a Recorder must stay at its address while it observes.
    // Passing the store as sender keeps posts from other stores out of the record.
    token_ = nova::NotificationCenter::default_center().add_observer(
        name, nullptr,
        [this](const nova::Notification& n) {
          // Notifications arrive on a queue while the test thread may call seen(), so both take
          // the lock.
          std::lock_guard lock(mutex_);
          // A missing info entry is recorded as has_info false with an empty value, which keeps it
          // apart from an entry that is present.
          auto info = n.user_info.find(vlm_pref::info_key);
          seen_.push_back({n.name, info == n.user_info.end() ? std::any() : info->second,
                           info != n.user_info.end(), nova::DispatchQueue::current_label()});
        },
        &store);
  }
  // Returns a copy made under the lock, so the caller can go through it while more notifications
  // arrive.
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::vector<Seen> seen_;
  // Declared last and so destroyed first, before the mutex and the list that the callback uses.
  nova::ObserverToken token_;
};

}  // namespace

class PreferenceStore : public ::testing::Test {
 protected:
  fs::path folder() const { return scratch_.path(); }
  fs::path file() const { return scratch_ / "preference.plist"; }

  nova::test::ScratchFolder scratch_;
};

TEST_F(PreferenceStore, FirstStartReadsDefaultsAndWritesOnlyAtTheFirstChange) {
  VLMPreferenceData store;
  store.load(folder().string());
  for (const auto& [key, value] : vlm_pref::defaults()) EXPECT_EQ(store.get_value(key), value) << key;
  EXPECT_FALSE(store.get_value(vlm_pref::last_sender));
  EXPECT_FALSE(store.get_value(vlm_pref::composer_font_name));
  // Without this wait, a save still under way could be missed and the missing file would prove
  // nothing.
  store.wait_until_idle();
  EXPECT_FALSE(fs::exists(file()));

  store.set_value(vlm_pref::show_icons, int64_t{0});
  store.wait_until_idle();
  auto written = read_with_plistutil(file());
  ASSERT_TRUE(written) << read_file(file());
  // The first save writes every default along with the changed key, not just the change.
  EXPECT_EQ(*written, defaults_plus({{vlm_pref::show_icons, int64_t{0}}}));
  // The write went through a temporary file that was renamed: nothing else is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
}

TEST_F(PreferenceStore, EachChangePostsOneNotificationOnTheSaveQueueBeforeSaving) {
  VLMPreferenceData store;
  store.load(folder().string());
  Recorder sound(store, vlm_pref::notification_sound);
  Recorder sender(store, vlm_pref::default_sender);
  // Filled by the observer on the save queue and read after wait_until_idle, so the two do not
  // overlap.
  std::vector<bool> file_existed;
  auto check_file = nova::NotificationCenter::default_center().add_observer(
      vlm_pref::notification_sound, nullptr, [&](const nova::Notification&) { file_existed.push_back(fs::exists(file())); },
      &store);

  store.set_value(vlm_pref::notification_sound, int64_t{0});
  store.set_value(vlm_pref::default_sender, std::string("pref_ask"));
  store.wait_until_idle();

  auto seen = sound.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].name, vlm_pref::notification_sound);
  // The label is taken inside the callback, so it names the queue that delivered the notification.
  EXPECT_EQ(seen[0].queue, "preference_save");
  ASSERT_TRUE(std::any_cast<int64_t>(&seen[0].value));
  EXPECT_EQ(std::any_cast<int64_t>(seen[0].value), 0);

  auto texts = sender.seen();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].queue, "preference_save");
  EXPECT_EQ(std::any_cast<std::string>(texts[0].value), "pref_ask");
  // The first change's observers ran before its save made the file.
  EXPECT_EQ(file_existed, std::vector<bool>{false});
}

TEST_F(PreferenceStore, QuickChangesArriveInOrderAndTheLastOneIsSaved) {
  VLMPreferenceData store;
  store.load(folder().string());
  Recorder marks(store, vlm_pref::mark_as_read);
  for (int64_t value : {1, 2, 3, 3}) {  // the same value again still posts and saves
    store.set_value(vlm_pref::mark_as_read, value);
    EXPECT_EQ(store.get_integer(vlm_pref::mark_as_read), value);  // the read waits behind the change
  }
  store.wait_until_idle();
  std::vector<int64_t> values;
  for (const auto& seen : marks.seen()) values.push_back(std::any_cast<int64_t>(seen.value));
  EXPECT_EQ(values, (std::vector<int64_t>{1, 2, 3, 3}));
  // Reads the file itself, as the store would answer 3 from memory even if the last save had been
  // skipped.
  EXPECT_EQ(vlm_plist_dictionary(read_file(file()))->at(vlm_pref::mark_as_read), VLMPreferenceValue(int64_t{3}));
}

TEST_F(PreferenceStore, FileValuesWinOverDefaultsAndUnknownKeysSurviveSaves) {
  write_file(file(), R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>pref_show_icons</key><integer>0</integer>
  <key>pref_legacy_list</key><array><string>a</string><integer>-7</integer></array>
  <key>pref_legacy_date</key><date>2024-03-14T12:00:00Z</date>
  <key>pref_ratio</key><real>0.75</real>
  <key>pref_flag</key><true/>
</dict>
</plist>
)");
  VLMPreferenceData store;
  store.load(folder().string());
  // The file's 0 wins over the default of 1; the sound key is not in the file and keeps its
  // default.
  EXPECT_EQ(store.get_integer(vlm_pref::show_icons), 0);
  EXPECT_EQ(store.get_integer(vlm_pref::notification_sound), 1);
  EXPECT_EQ(store.get_value("pref_ratio"), VLMPreferenceValue(0.75));
  EXPECT_EQ(store.get_value("pref_flag"), VLMPreferenceValue(true));

  store.set_value(vlm_pref::last_sender, std::string("a@b.example"));
  store.set_value(vlm_pref::composer_font_size, int64_t{-3});
  store.wait_until_idle();

  auto written = read_with_plistutil(file());
  ASSERT_TRUE(written);
  // That makes 15. The file's pref_show_icons is not counted again, as it is one of the nine
  // defaults.
  EXPECT_EQ(written->size(), 9u + 4 + 2);  // the defaults, the four unknown keys, the two changes
  EXPECT_EQ(written->at(vlm_pref::show_icons), VLMPreferenceValue(int64_t{0}));
  EXPECT_EQ(written->at(vlm_pref::composer_font_size), VLMPreferenceValue(int64_t{-3}));
  EXPECT_EQ(written->at(vlm_pref::last_sender), VLMPreferenceValue(std::string("a@b.example")));
  std::string xml = read_file(file());
  // The date and the list were never touched by the test, so finding them here shows that a save
  // carries along entries the store has no use for.
  EXPECT_THAT(xml, HasSubstr("<date>2024-03-14T12:00:00Z</date>"));
  EXPECT_THAT(xml, HasSubstr("<integer>-7</integer>"));
}

TEST_F(PreferenceStore, UnreadableFileCountsAsEmpty) {
  write_file(file(), "not a property list");
  VLMPreferenceData store;
  nova::test::LogCapture log;
  store.load(folder().string());
  EXPECT_EQ(store.get_integer(vlm_pref::show_icons), 1);
  EXPECT_EQ(log.text().find("pref"), std::string::npos);  // nothing logged
}

TEST_F(PreferenceStore, LoadWithoutFolderLeavesEverythingUnset) {
  nova::test::LogCapture log;
  VLMPreferenceData store;
  // Without a folder not even the defaults are loaded, unlike an unreadable file, which still
  // leaves them in place.
  store.load(std::nullopt);
  EXPECT_FALSE(store.get_value(vlm_pref::show_icons));
  EXPECT_TRUE(store.path().empty());
  EXPECT_THAT(log.text(), HasSubstr("preference missing path"));
}

TEST_F(PreferenceStore, EmptyKeyIsRefused) {
  nova::test::LogCapture log;
  VLMPreferenceData store;
  store.load(folder().string());
  Recorder all(store, "");
  store.set_value("", int64_t{1});
  // Lets any notification or save that was queued by mistake happen before the checks that there
  // was none.
  store.wait_until_idle();
  EXPECT_TRUE(all.seen().empty());
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_THAT(log.text(), HasSubstr("preference set void"));
}

TEST_F(PreferenceStore, WriteFailureIsLoggedAndTheValueKept) {
  nova::test::LogCapture log;
  VLMPreferenceData store;
  // The folder is never created, so loading finds no file and the later save has nowhere to write.
  store.load((folder() / "missing-folder").string());
  Recorder icons(store, vlm_pref::show_icons);
  store.set_value(vlm_pref::show_icons, int64_t{0});
  store.wait_until_idle();
  EXPECT_EQ(icons.seen().size(), 1u);  // announced all the same
  EXPECT_EQ(store.get_integer(vlm_pref::show_icons), 0);
  EXPECT_THAT(log.text(), HasSubstr("save pref "));
}

TEST_F(PreferenceStore, PostNotificationGoesOutOnTheNotyQueue) {
  VLMPreferenceData store;
  store.load(folder().string());
  Recorder accounts(store, vlm_pref::ordigno);
  // Posts by name alone: no value changes, the notification carries no info, and it arrives on a
  // different queue from that of a change.
  store.post_notification(vlm_pref::ordigno);
  store.wait_until_idle();
  auto seen = accounts.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].queue, "noty");
  EXPECT_FALSE(seen[0].has_info);
}

TEST(PreferenceValue, PlainValuesForReaders) {
  EXPECT_EQ(vlm_preference_integer(VLMPreferenceValue(int64_t{4})), 4);
  // The readers do not convert: the text "4" is no integer, and a boolean is no text.
  EXPECT_FALSE(vlm_preference_integer(VLMPreferenceValue(std::string("4"))));
  EXPECT_FALSE(vlm_preference_integer(std::nullopt));
  EXPECT_EQ(vlm_preference_text(VLMPreferenceValue(std::string("pref_ask"))), "pref_ask");
  EXPECT_FALSE(vlm_preference_text(VLMPreferenceValue(true)));
}
