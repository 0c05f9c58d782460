/*
 * Checks the look of every action type: title, image, colours, destructive flag and keys. A table
 * with one row per type, in enum order, is compared with what VLMActionLooks gives when it is fed
 * the real resource images and a translator that marks its output. Further tests cover the cache,
 * the tinting of images, a missing image, the shared cache behind VLMActionUtility, clashes
 * between keys, and first use from several threads. Images are compared by their pixels
 * throughout, so records built separately can still count as equal.
 */
#include "Actions/Presentation/VLMActionColors.h"
#include "Actions/Presentation/VLMActionKeys.h"
#include "Actions/Presentation/VLMActionLooks.h"
#include "Core/Utilities/Color.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <latch>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using T = vlm_action_type;
using Look = std::shared_ptr<const VLMActionUIInfo>;
using namespace vlm_key_modifier;
namespace color = vlm_action_color;

// A translator that marks each title and notes the keys it was asked for.
struct RecordingTranslator {
  // Held by pointer, so that a copy of the translator writes to the same list under the same lock,
  // and the test can read the keys through its own translator.
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<std::string>> keys = std::make_shared<std::vector<std::string>>();

  // The marks around the title tell a translated name from a raw one: "Archive" comes back as
  // "«Archive»".
  std::string operator()(const char* key) const {
    std::lock_guard lock(*mutex);
    keys->push_back(key);
    return std::string("«") + key + "»";
  }
};

// Reports a missing resource by name. Without this, two missing images would compare as equal in
// expect_same_pixels and the test would pass.
VLMActionLooks::Image resource(const std::string& name) {
  VLMActionLooks::Image image = VLMActionLooks::resource_image(name);
  EXPECT_TRUE(image) << "missing resource image " << name;
  return image;
}

// Takes the hue in degrees and scales it to the range 0 to 1 that hsb is given, so 210 becomes
// about 0.583. Saturation and brightness are full.
VLMActionLooks::Image tinted(const std::string& name, double hue) {
  return VLMAttachmentUtility::tint_image(resource(name), nova::Color::hsb(hue / 360.0, 1, 1));
}

void expect_same_pixels(const VLMActionLooks::Image& actual, const VLMActionLooks::Image& expected) {
  // Both images must be present or both absent. A mismatch ends the helper here, before either
  // pointer is followed, and two absent images count as equal.
  ASSERT_EQ(static_cast<bool>(actual), static_cast<bool>(expected));
  if (!actual) return;
  EXPECT_EQ(actual->width, expected->width);
  EXPECT_EQ(actual->height, expected->height);
  EXPECT_TRUE(actual->pixels == expected->pixels) << "the pixels differ";
}

// Compares by content, so two records built at different times can match. The image is compared by
// pixels and not by pointer. The gmail1 modifier mask and the gmail2 fields are left out; the
// table test checks those against zero and the empty string.
void expect_same_look(const VLMActionUIInfo& a, const VLMActionUIInfo& b) {
  EXPECT_EQ(a.action_type, b.action_type);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.destructive, b.destructive);
  EXPECT_TRUE(a.swipe_color == b.swipe_color);
  EXPECT_TRUE(a.swipe_text_color == b.swipe_text_color);
  EXPECT_EQ(a.key_equivalent, b.key_equivalent);
  EXPECT_EQ(a.key_equivalent_modifier_mask, b.key_equivalent_modifier_mask);
  EXPECT_EQ(a.accelerator, b.accelerator);
  EXPECT_EQ(a.gmail1_key_equivalent, b.gmail1_key_equivalent);
  expect_same_pixels(a.image, b.image);
}

// One row of the expected looks: title key ("" for the untranslated "none"), image and tint
// ("" for the default image; a negative hue for no tint), swipe colour, destructive, key with
// its modifiers and accelerator, gmail1 key.
struct Expected {
  T type;
  const char* title;
  const char* image;
  double tint;
  Gdk::RGBA swipe;
  bool destructive;
  const char* key;
  std::uint32_t mask;
  const char* accelerator;
  const char* gmail1;
};

// The rows must stay in the order of the enum, because the table test takes the index of a row as
// the value of its type. A new action type needs its row at the same position.
std::vector<Expected> expected_looks() {
  const Gdk::RGBA grey = color::light_gray(), gray = color::gray(), white = color::white();
  const Gdk::RGBA yellow = color::yellow(), red = color::red();
  const Gdk::RGBA h190 = color::hue(190), h210 = color::hue(210), h320 = color::hue(320), h50 = color::hue(50);
  return {
      {T::none, "", "", -1, grey, false, "", 0, "", ""},
      {T::archive, "Archive", "swipe-archive", 190, h190, true, "\b", 0, "BackSpace", "e"},
      {T::trash, "Trash", "swipe-delete", 320, h320, true, "\b", command, "<Control>BackSpace", ""},
      {T::mark_as_read, "Mark as Read", "swipe-unread", 210, gray, false, "", 0, "", ""},
      {T::mark_as_unread, "Mark as Unread", "swipe-unread", 210, gray, false, "", 0, "", ""},
      {T::mark_as_starred, "Mark as Starred", "swipe-starred", 210, h50, false, "", 0, "", ""},
      {T::mark_as_unstarred, "Remove Star", "swipe-starred", 210, yellow, false, "", 0, "", ""},
      {T::mark_as_spam, "Mark as Spam", "swipe-spam", 210, white, true, "", 0, "", ""},
      {T::mark_as_unspam, "Mark as not spam", "swipe-spam", 210, white, true, "", 0, "", ""},
      {T::delete_, "Delete", "swipe-permanent-delete", 320, red, true, "", 0, "", ""},
      {T::modify_label, "Label...", "swipe-move", 210, gray, false, "l", 0, "l", ""},
      {T::move_to, "Move To...", "swipe-move", 210, gray, false, "v", 0, "v", ""},
      {T::move_to_inbox, "To Inbox", "swipe-revert-toinbox", 210, h190, false, "", 0, "", ""},
      {T::archive_all, "Archive All", "swipe-archive-all", 210, h210, true, "", 0, "", ""},
      {T::clean_all, "Clean All", "swipe-archive", -1, h210, true, "", 0, "", ""},
      {T::snooze, "Snooze", "", -1, white, false, "", 0, "", ""},
      {T::refresh_inbox_action, "Refresh", "", -1, grey, false, "r", command | option, "<Control><Alt>r", ""},
      {T::compose, "Compose New Message", "", -1, grey, false, "n", command, "<Control>n", ""},
      {T::reply, "Reply", "swipe-reply", 210, white, false, "r", command, "<Control>r", ""},
      {T::reply_all, "Reply All", "swipe-replyall", 210, white, false, "t", option, "<Alt>t", "r"},
      {T::forward, "Forward", "swipe-forward", 210, white, false, "f", command | shift, "<Control><Shift>f", ""},
      {T::editor, "Editor", "", -1, white, false, "", 0, "", ""},
      {T::compose_custom, "New Message", "", -1, h190, false, "", 0, "", ""},
      {T::send_menu_message, "Send Message", "", -1, grey, false, "\n", command, "<Control>Return", ""},
      {T::send_menu_and_archive, "Send And Archive", "", -1, grey, false, "\n", command | shift,
       "<Control><Shift>Return", ""},
      {T::send_menu_attach_files, "Attach files...", "", -1, grey, false, "a", command | shift, "<Control><Shift>a",
       ""},
      {T::send_menu_save_draft, "Save Draft", "", -1, grey, false, "s", command, "<Control>s", ""},
      {T::prev_message, "Go to Previous Message", "", -1, grey, false, "[", command, "<Control>bracketleft", ""},
      {T::next_message, "Go to Next Message", "", -1, grey, false, "]", command, "<Control>bracketright", ""},
      {T::show_select_message, "Show Message", "", -1, grey, false, "", 0, "", ""},
      {T::expand_thread, "Expand Thread", "", -1, h190, false, "e", control, "<Control>e", ""},
      {T::toggle_quote, "Open/Close Quote", "", -1, h190, false, "g", control, "<Control>g", ""},
      {T::toggle_single_thread_message, "Open/Close Thread Message", "", -1, h190, false, "o", control, "<Control>o",
       ""},
      {T::prev_thread_message, "Go to Previous Thread Message", "", -1, h190, false, "p", 0, "p", ""},
      {T::next_thread_message, "Go to Next Thread Message", "", -1, h190, false, "n", 0, "n", ""},
      {T::save_all_attachments, "Save All Attachments", "", -1, h190, false, "", 0, "", ""},
      {T::fetch_icon, "Fetch Icon", "", -1, grey, false, "", 0, "", ""},
      {T::show_thread_render, "Show Thread Render", "", -1, grey, false, "", 0, "", ""},
      {T::show_render_folder, "Show Render Folder", "", -1, grey, false, "", 0, "", ""},
      {T::show_message_render_content, "Show Message Render", "", -1, grey, false, "", 0, "", ""},
      {T::show_message_eml, "Show Eml", "", -1, grey, false, "", 0, "", ""},
      {T::show_message_folder, "Show Message Folder", "", -1, grey, false, "", 0, "", ""},
      {T::open_message, "Open Message", "", -1, white, false, "", 0, "", ""},
      {T::modify_calendar, "Modify Calendar Event", "", -1, white, false, "", 0, "", ""},
      {T::find_draft, "Find Draft", "", -1, grey, false, "", 0, "", ""},
      {T::get_draft, "Get Draft", "", -1, grey, false, "", 0, "", ""},
      {T::create_draft, "Create Draft", "", -1, grey, false, "", 0, "", ""},
      {T::update_draft, "Update Draft", "", -1, grey, false, "", 0, "", ""},
      {T::delete_draft, "Delete Draft", "", -1, red, false, "", 0, "", ""},
      {T::send_draft, "Send Draft", "", -1, grey, false, "", 0, "", ""},
      {T::go_to_folder, "Go To...", "", -1, h190, false, "", 0, "", ""},
      {T::show_go_to_folder, "Show Go To...", "", -1, h190, false, "", 0, "", ""},
      {T::show_label_folder_menu, "Label Menu", "", -1, h190, false, "", 0, "", ""},
      {T::show_move_folder_menu, "Move Menu", "", -1, h190, false, "", 0, "", ""},
      {T::activate_search, "Search", "", -1, h190, false, "", 0, "", ""},
      {T::spacebar, "Scroll", "", -1, h190, false, "", 0, "", ""},
      {T::copy_address, "Copy", "", -1, h190, false, "", 0, "", ""},
      {T::add_to_address_book, "Add To Contatcs", "", -1, h190, false, "", 0, "", ""},
      {T::search_address, "Search Address", "swipe-search", 210, h190, false, "", 0, "", ""},
      {T::act_account_group, "Account Group", "", -1, grey, false, "", 0, "", ""},
      {T::act_group, "Group", "", -1, grey, false, "", 0, "", ""},
      {T::print, "Print", "", -1, grey, false, "", 0, "", ""},
      {T::separator, "", "", -1, grey, false, "", 0, "", ""},
      {T::thread_info, "Info", "", -1, grey, false, "", 0, "", ""},
  };
}

class ActionLooksTest : public ::testing::Test {
 protected:
  // Declared before looks, whose initialiser uses it.
  RecordingTranslator translator;
  VLMActionLooks looks{VLMActionLooks::resource_image, translator};
};

TEST_F(ActionLooksTest, EveryTypeHasTheLookOfItsRow) {
  const std::vector<Expected> table = expected_looks();
  // Together with the index check in the loop, this proves that each type has exactly one row: the
  // count matches, and row i holds type i.
  ASSERT_EQ(table.size(), static_cast<std::size_t>(vlm_action_type_count));
  const VLMActionLooks::Image unread = resource("unread");
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Expected& row = table[i];
    SCOPED_TRACE(std::string(vlm_action_type_text(row.type)));
    // Stops at the first row out of place, since each row after it would be compared with the
    // wrong type too.
    ASSERT_EQ(static_cast<std::size_t>(row.type), i);
    const Look look = looks.ui_info(row.type);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->action_type, row.type);
    // An empty title in the row stands for the plain name "none", without the marks of the
    // translator. Both none and separator expect it.
    EXPECT_EQ(look->name, *row.title ? std::string("«") + row.title + "»" : std::string("none"));
    // Three kinds of image: no name means the default "unread" drawing, a negative tint means the
    // named drawing as it is, and otherwise the drawing is tinted with the hue of the row. Clean
    // All and Archive name the same drawing and differ only in this.
    if (!*row.image) {
      expect_same_pixels(look->image, unread);
    } else if (row.tint < 0) {
      expect_same_pixels(look->image, resource(row.image));
    } else {
      expect_same_pixels(look->image, tinted(row.image, row.tint));
    }
    EXPECT_TRUE(look->swipe_color == row.swipe) << look->swipe_color.to_string();
    EXPECT_TRUE(look->swipe_text_color == color::white());
    EXPECT_EQ(look->destructive, row.destructive);
    EXPECT_EQ(look->key_equivalent, row.key);
    EXPECT_EQ(look->key_equivalent_modifier_mask, row.mask);
    EXPECT_EQ(look->accelerator, row.accelerator);
    EXPECT_EQ(look->gmail1_key_equivalent, row.gmail1);
    // These fields have no column in the table, because they are expected to be empty for every
    // type.
    EXPECT_EQ(look->gmail1_key_equivalent_modifier_mask, 0u);
    EXPECT_EQ(look->gmail2_key_equivalent, "");
    EXPECT_EQ(look->gmail2_key_equivalent_modifier_mask, 0u);
  }
}

// Four types are asked for and only two keys are noted, so none and separator never reach the
// translator. The keys are compared letter by letter, as a translation is found by its exact key;
// correcting the spelling of a title changes its key.
TEST_F(ActionLooksTest, TitlesAreLookedUpUnderTheKeysAsStoredAndNoneIsNotTranslated) {
  looks.ui_info(T::add_to_address_book);
  looks.ui_info(T::mark_as_unspam);
  looks.ui_info(T::none);
  looks.ui_info(T::separator);
  EXPECT_EQ(*translator.keys, (std::vector<std::string>{"Add To Contatcs", "Mark as not spam"}));
}

TEST_F(ActionLooksTest, TheSameRecordComesBackWhileCachedAndAnEqualOneAfterItWasDropped) {
  // Holding this record keeps its address in use after remove_all, so the rebuilt record cannot
  // land on the same address and the pointer comparison below is reliable.
  const Look first = looks.ui_info(T::archive);
  // Compares pointers: while the record is cached the very same object comes back.
  EXPECT_EQ(looks.ui_info(T::archive), first);
  looks.remove_all();
  const Look rebuilt = looks.ui_info(T::archive);
  EXPECT_NE(rebuilt, first);
  expect_same_look(*rebuilt, *first);
}

TEST_F(ActionLooksTest, TintsArePaintedOverTheDrawingOnly) {
  // An opaque pixel of the archive-all image takes hue 210 (0, 0.5, 1); a transparent one
  // stays transparent; the untinted clean-all image keeps the archive drawing's own colour.
  const auto tinted_all = looks.ui_info(T::archive_all)->image;
  const auto clean_all = looks.ui_info(T::clean_all)->image;
  ASSERT_TRUE(tinted_all && clean_all);
  int opaque = 0;
  // Four bytes to a pixel, with alpha as the last.
  for (std::size_t i = 0; i < tinted_all->pixels.size(); i += 4) {
    const std::uint8_t* p = tinted_all->pixels.data() + i;
    // Partly transparent pixels are passed over, so the exact colour is asked only where the
    // drawing is solid.
    if (p[3] != 255) continue;
    ++opaque;
    EXPECT_EQ(p[0], 0);
    // Half of 255 is 127.5, which may be rounded either way, hence the tolerance of 1.
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_EQ(p[2], 255);
  }
  // Without an opaque pixel the loop would check nothing and still pass.
  EXPECT_GT(opaque, 0);
  EXPECT_EQ(tinted_all->pixels[3], 0);  // the top-left corner is outside the drawing
  expect_same_pixels(clean_all, resource("swipe-archive"));
  // Both looks start from the same drawing. Had the tint for Archive been painted into an image
  // the two share, their pixels would be equal here.
  EXPECT_FALSE(clean_all->pixels == looks.ui_info(T::archive)->image->pixels);
}

// A named image that cannot be loaded leaves the look without an image; it does not fall back to
// the default drawing. Title, colour, destructive flag and keys are unaffected.
TEST(ActionLooksMissingImage, AMissingResourceGivesNoImageAndTheRestOfTheRow) {
  // The image source fails for one name only, which both Archive and Clean All use, so both lose
  // their image while the others still load.
  VLMActionLooks looks(
      [](const std::string& name) { return name == "swipe-archive" ? nullptr : VLMActionLooks::resource_image(name); },
      VLMActionLooks::translate);
  const Look archive = looks.ui_info(T::archive);
  EXPECT_FALSE(archive->image);
  EXPECT_EQ(archive->name, "Archive");
  EXPECT_TRUE(archive->swipe_color == color::hue(190));
  EXPECT_TRUE(archive->destructive);
  EXPECT_EQ(archive->accelerator, "BackSpace");
  EXPECT_EQ(archive->gmail1_key_equivalent, "e");
  EXPECT_FALSE(looks.ui_info(T::clean_all)->image);
  // Types with no image of their own keep the default one.
  expect_same_pixels(looks.ui_info(T::refresh_inbox_action)->image, resource("unread"));
}

// A default record must already be a full look for none, and the cache behind VLMActionUtility
// must hand out one record per type as a separate VLMActionLooks does.
TEST(ActionLooksShared, TheDefaultRecordAndTheSharedCache) {
  const VLMActionUIInfo blank;
  EXPECT_EQ(blank.action_type, T::none);
  EXPECT_EQ(blank.name, "none");
  EXPECT_TRUE(blank.swipe_color == color::light_gray());
  EXPECT_TRUE(blank.swipe_text_color == color::white());
  EXPECT_EQ(blank.key_equivalent, "");
  EXPECT_EQ(blank.accelerator, "");
  expect_same_pixels(blank.image, resource("unread"));

  const Look archive = VLMActionUtility::ui_info(T::archive);
  EXPECT_EQ(VLMActionUtility::ui_info(T::archive), archive);
  EXPECT_EQ(archive->name, "Archive");  // no translation is installed for the tests
  // The look of a separator is the default record with nothing but its type changed, so the
  // default values of VLMActionUIInfo decide how it appears.
  VLMActionUIInfo separator;
  separator.action_type = T::separator;
  expect_same_look(*VLMActionUtility::ui_info(T::separator), separator);
}

// Keys are checked in two forms because the modifiers do not map one to one: command and control
// both become <Control> in an accelerator. The key "s" with command and "s" with control would be
// different pairs, yet both give "<Control>s". The gmail1 keys take no part in this check.
TEST(ActionLooksKeys, NoTwoTypesShareAKeyWithTheSameModifiers) {
  VLMActionLooks looks(VLMActionLooks::resource_image, VLMActionLooks::translate);
  std::set<std::pair<std::string, std::uint32_t>> keys;
  std::set<std::string> accelerators;
  for (int i = 0; i < vlm_action_type_count; ++i) {
    // Walking the enum by number relies on its values running from 0 without gaps, which the table
    // test confirms.
    const Look look = looks.ui_info(static_cast<T>(i));
    // Types without a key would otherwise all collide on the empty one.
    if (look->key_equivalent.empty()) continue;
    EXPECT_TRUE(keys.emplace(look->key_equivalent, look->key_equivalent_modifier_mask).second) << look->name;
    EXPECT_TRUE(accelerators.insert(look->accelerator).second) << look->accelerator;
    guint key = 0;
    GdkModifierType modifiers{};
    // GTK has to understand the text as well, so a misspelt key name such as that of a bracket is
    // caught here.
    EXPECT_TRUE(gtk_accelerator_parse(look->accelerator.c_str(), &key, &modifiers)) << look->accelerator;
  }
  // The number of rows with a key in the expected table. It shows that keys were really compared,
  // and it has to be raised when another type gets a key.
  EXPECT_EQ(keys.size(), 20u);
}

// Asks for equal records and not for the same one, so two threads may each build a look when they
// meet on an empty cache. Every type is requested, in the same order, by each thread.
TEST(ActionLooksThreads, EightThreadsAskingAtOnceForTheFirstTimeGetEqualRecords) {
  VLMActionLooks looks(VLMActionLooks::resource_image, VLMActionLooks::translate);
  constexpr int thread_count = 8;
  // Sized before the threads start, so each one appends to a list of its own and no lock is needed
  // around the results.
  std::vector<std::vector<Look>> seen(thread_count);
  std::latch start(thread_count);
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    // The index is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, t] {
      // No thread goes on until all eight have arrived, which makes their first requests overlap
      // instead of the first thread filling the cache alone.
      start.arrive_and_wait();
      for (int i = 0; i < vlm_action_type_count; ++i) seen[t].push_back(looks.ui_info(static_cast<T>(i)));
    });
  }
  // The results may be read only after every thread has ended.
  for (std::thread& thread : threads) thread.join();
  // Comparing each thread with thread 0 is enough, since equality to the same record makes them
  // equal to one another.
  for (int t = 1; t < thread_count; ++t) {
    for (int i = 0; i < vlm_action_type_count; ++i) {
      SCOPED_TRACE(std::to_string(t) + " " + std::string(vlm_action_type_text(static_cast<T>(i))));
      expect_same_look(*seen[t][i], *seen[0][i]);
    }
  }
}

}  // namespace
