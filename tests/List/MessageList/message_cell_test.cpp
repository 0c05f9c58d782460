// The list's row cell filled from stored rows: the subject rules and cuts, the count box and the
// attachment mark, the sender in the unified account, the dates, the day marker, the two buttons,
// the picture and its notice, and a row without message.
#include "MessageListRig.h"

#include "Contacts/Avatars/VLMIconManager.h"
#include "Core/Caches/VLMImage.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <ctime>

namespace nova::test {
namespace {

using namespace std::chrono;

// Fixes what the displayed text depends on, writes threads into the store and compares the labels,
// frames and flags of the cells the list builds from them. A test usually stores its rows first,
// lets the main queue drain, then starts the list, selects a box and folder, and takes the cell by
// row. A thread added later stands higher, so the last one added is row 0. Tests that loop over
// cases build a new list each time and must keep rows of earlier cases from being mistaken for the
// current one.
class MessageCell : public MessageListRig {
 protected:
  void SetUp() override {
    env.set("TZ", "UTC");
    // The C library keeps the zone it has read, so the new TZ value takes effect for local times
    // only after this call.
    tzset();
    saved_locale = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    // Date texts such as "Mar 4" depend on the default locale, so it is set before the rig is
    // built and put back only after the rig is torn down.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    MessageListRig::SetUp();
  }
  void TearDown() override {
    MessageListRig::TearDown();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_locale, status);
  }

  // One thread of Alice with `count` messages in the folders of `types`; `change` adjusts its
  // newest message.
  ObjectId add(const std::vector<folder_type>& types, const std::function<void(Transaction&, VLMMessage&)>& change = {},
               int count = 1, const Box* box = nullptr) {
    // An object id is carried out of the transaction instead of the thread object, so that callers
    // can compare it later or resolve it in another transaction.
    ObjectId made;
    stack->perform_sync([&](Transaction& t) {
      VLMThread thread = add_thread(t, box ? *box : alice, types, false, count);
      VLMMessage newest = VLMThreadUtility::get_sorted_messages(thread, false).front();
      if (change) change(t, newest);
      made = thread.object_id();
    });
    // Lets the work that the save queued on the main thread run first, so a list started
    // afterwards meets a settled store.
    nova::drain_main_queue();
    return made;
  }
  static std::function<void(Transaction&, VLMMessage&)> subject(std::string text) {
    // Captures the text by value because the returned function runs after this call has ended and
    // its parameter is gone.
    return [text](Transaction&, VLMMessage& m) { m.set_subject(text); };
  }
  std::string text_of(const OVLLabelView& label) const { return label.text().value_or(""); }
  void show(const Box& box, folder_type type) {
    start();
    select(box, type);
  }
  // The piece is a string and not a char because a letter such as é takes two bytes in UTF-8.
  static std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  }

  ScopedEnvironment env;
  icu::Locale saved_locale;
};

// The cut counts letters, not bytes: 60 times é is 120 bytes and must come out as 50 letters, 100
// bytes. A missing and an empty subject both give the replacement text. The prefix in Drafts
// depends on whether the message is a local draft.
TEST_F(MessageCell, TheSubjectLineFollowsItsRules) {
  const struct Case {
    const char* name;
    folder_type folder;
    std::optional<std::string> subject;
    bool local_draft;
    std::string shown;
  } cases[] = {
      {"60 accented letters keep 50", folder_type::inbox, repeated("é", 60), false, repeated("é", 50)},
      {"a short subject", folder_type::inbox, std::string("Lunch"), false, "Lunch"},
      {"no subject", folder_type::inbox, std::nullopt, false, "This message has no subject"},
      {"an empty subject in Drafts", folder_type::draft, std::string(""), false, "[Draft] This message has no subject"},
      {"a local draft", folder_type::draft, std::nullopt, true, "[Local Draft] This message has no subject"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stack->perform_sync([&](Transaction& t) {
      // Hides the rows of earlier cases without deleting them. Three cases share the Inbox and two
      // share Drafts, so otherwise old rows would stay listed beside the new one.
      for (VLMThread thread : VLMThread::fetch(t, VLMThread::request())) {
        for (VLMThreadSort row : thread.sort_threads()) row.set_action_removed(1);
      }
      // The thread starts with no messages and no folders, so the one message added next alone
      // decides what the row shows.
      VLMThread thread = add_thread(t, alice, {}, false, 0);
      VLMMessage message = add_message(t, alice, thread, {c.folder}, c.local_draft);
      // With no subject in the case the property is left unset, which keeps "no subject" apart
      // from "an empty subject".
      if (c.subject) message.set_subject(*c.subject);
    });
    nova::drain_main_queue();
    make_list();
    show(alice, c.folder);
    auto cell = cell_at(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(text_of(*cell->subject_label), c.shown);
    // Leaves the case's folder, so that the next show() is a move to a folder and not a repeat of
    // the current selection.
    select(alice, folder_type::sent);
  }
}

// The subject gives up room from the right edge, width - 20. The attachment mark costs it 25,
// ending it at width - 45, and the count box costs 15 more, ending it at width - 60.
TEST_F(MessageCell, TheCountBoxAndTheAttachmentMarkTakeRoomFromTheSubject) {
  // Fifty letters are within the subject's limit, so nothing is cut, and W is wide enough for the
  // text to fill all the room it is given.
  const std::string long_subject = repeated("W", 50);
  const auto with_attachment = [&](Transaction& t, VLMMessage& m) {
    subject(long_subject)(t, m);
    m.set_attachmentExternalCount(1);
  };
  add(std::vector<folder_type>{folder_type::inbox}, with_attachment, 2);  // row 2
  add(std::vector<folder_type>{folder_type::inbox}, with_attachment);       // row 1
  add(std::vector<folder_type>{folder_type::inbox}, subject(long_subject)); // row 0
  show(alice, folder_type::inbox);
  const double right = width - 20;

  auto plain = cell_at(0);
  EXPECT_TRUE(plain->thread_border->hidden());
  EXPECT_TRUE(plain->attachment_view->hidden());
  EXPECT_EQ(plain->subject_label->frame().max_x(), right);
  EXPECT_EQ(plain->subject_label->frame().min_x(), 27);

  auto marked = cell_at(1);
  EXPECT_TRUE(marked->thread_border->hidden());
  EXPECT_EQ(marked->subject_label->frame().max_x(), width - 45);
  EXPECT_FALSE(marked->attachment_view->hidden());
  // The mark begins at width - 40, which leaves a gap of 5 after the end of the subject.
  EXPECT_EQ(marked->attachment_view->frame().min_x(), width - 40);

  auto counted = cell_at(2);
  EXPECT_FALSE(counted->thread_border->hidden());
  EXPECT_EQ(text_of(*counted->thread_label), "2");
  EXPECT_EQ(counted->thread_border->frame().max_x(), right);
  // This row has both the count box and an attachment, since the change was applied to the newer
  // of its two messages. That is why both amounts are taken off.
  EXPECT_EQ(counted->subject_label->frame().max_x(), right - 15 - 25);

  // A short subject takes the width of its text only.
  stack->perform_sync([&](Transaction& t) {
    // The row is looked up again by id, because a change has to be made on an object of the
    // running transaction.
    VLMThreadSort row(t.object(list->look_at(0)->sort.id()));
    row.message().set_subject("Hi");
  });
  list->reload_list();
  commit();
  // The label starts at 27, so staying under 100 means it is less than 73 wide, far from the right
  // edge it reached with the long text.
  EXPECT_LT(cell_at(0)->subject_label->frame().max_x(), 100);
}

// The unified account prefers the first name and falls back to the full name when the first name
// is missing or only blanks. The account name is trimmed, so " Work " reads "Work". In the
// account's own folder the full name stands alone, even where a first name exists.
TEST_F(MessageCell, TheUnifiedAccountNamesTheSenderAndTheAccount) {
  const struct Case {
    const char* name;
    std::optional<std::string> first_name;
    std::string shown;
  } cases[] = {
      {"a blank first name", std::string("  "), "Ann Lee to Work"},
      {"a first name", std::string("Ann"), "Ann to Work"},
      {"no first name", std::nullopt, "Ann Lee to Work"},
  };
  stack->perform_sync([&](Transaction& t) { alice.in(t).set_name(" Work "); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stack->perform_sync([&](Transaction& t) {
      // Rows of earlier cases are hidden so that row 0 belongs to the sender made below.
      for (VLMThreadSort row : VLMThreadSort::fetch(t, VLMThreadSort::request())) row.set_action_removed(1);
      VLMThread thread = add_thread(t, alice, {folder_type::inbox});
      VLMAddress from = VLMAddress::create(t);
      from.set_mail("ann@example.com");
      from.set_fullName("Ann Lee");
      if (c.first_name) from.set_firstName(*c.first_name);
      thread.messages().front().set_from(from);
    });
    nova::drain_main_queue();
    make_list();
    show(unified, folder_type::inbox);
    EXPECT_EQ(text_of(*cell_at(0)->from_label), c.shown);
    select(alice, folder_type::inbox);
    EXPECT_EQ(text_of(*cell_at(0)->from_label), "Ann Lee");
    // Moves the unified account off its Inbox, so the next case selects that folder anew.
    select(unified, folder_type::trash);
  }
}

// The calendar day decides, not the hours passed: 23:00 on June 14 is only 15 hours before the
// fixed now of 14:00 on June 15, yet it reads "Yesterday". The year is added only when it differs
// from the current one.
TEST_F(MessageCell, DatesAreShownAgainstTheListsNow) {
  const auto at = [](int y, unsigned m, unsigned d, int h, int min) {
    return sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min);
  };
  now_shown = at(2025, 6, 15, 14, 0);
  const struct Case {
    const char* name;
    Clock::time_point date;
    std::string shown;
  } cases[] = {
      {"today", at(2025, 6, 15, 9, 30), "9:30\u202fAM"},
      {"yesterday", at(2025, 6, 14, 23, 0), "Yesterday"},
      {"this year", at(2025, 3, 4, 8, 0), "Mar 4"},
      {"an earlier year", at(2023, 3, 4, 8, 0), "Mar 4, 2023"},
  };
  for (const Case& c : cases) {
    add(std::vector<folder_type>{folder_type::inbox}, [&](Transaction&, VLMMessage& m) {
      m.set_date(time_point_cast<microseconds>(c.date));
    });
  }
  show(alice, folder_type::inbox);
  for (std::int64_t row = 0; row < 4; ++row) {
    // The order comes from when the threads were added, not from the message dates set above: row
    // 0 is cases[3], the one from 2023, and row 3 is today's.
    const Case& c = cases[3 - row];  // the newest thread (last added) is row 0
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_of(*cell_at(row)->date_label), c.shown);
  }
}

// The three threads share one day, so they form a single run and only row 2, its end, carries the
// marker. They are also in All Mail, which lets the last check look at the same threads in another
// folder.
TEST_F(MessageCell, TheDayMarkerSitsOnTheLastRowOfARunOfOneDayInTheInboxOnly) {
  for (int i = 0; i < 3; ++i) add(std::vector<folder_type>{folder_type::inbox, folder_type::all_mail});
  show(alice, folder_type::inbox);
  const auto markers = [&] {
    std::vector<bool> shown;
    for (std::int64_t row = 0; row < 3; ++row) shown.push_back(cell_at(row)->is_section);
    return shown;
  };
  EXPECT_EQ(markers(), (std::vector<bool>{false, false, true}));
  EXPECT_FALSE(cell_at(2)->section_view->hidden());

  list->search_field_did_start_search();
  // The rows are filled again while search mode is on, and then even the end of the run has no
  // marker.
  list->reload_list();
  commit();
  EXPECT_EQ(markers(), (std::vector<bool>{false, false, false}));
  list->search_field_did_end_search();

  select(alice, folder_type::all_mail);
  EXPECT_EQ(markers(), (std::vector<bool>{false, false, false}));
}

// The dot acts only when the message's unread flag and the thread's place in Unread agree: both
// true marks as read, both false marks as unread, and a mismatch sends no command. The star looks
// at the starred flag alone, so it sends a command in all four cases.
TEST_F(MessageCell, TheDotAndTheStarRunTheirActionsForTheRowsThread) {
  const struct Case {
    const char* name;
    bool message_unread;
    bool thread_in_unread;
    bool starred;
    std::optional<vlm_action_type> dot;
    vlm_action_type star;
  } cases[] = {
      {"unread in Unread", true, true, false, vlm_action_type::mark_as_read, vlm_action_type::mark_as_starred},
      {"read, not in Unread", false, false, true, vlm_action_type::mark_as_unread, vlm_action_type::mark_as_unstarred},
      {"unread, thread not in Unread", true, false, false, std::nullopt, vlm_action_type::mark_as_starred},
      {"read, thread in Unread", false, true, true, std::nullopt, vlm_action_type::mark_as_unstarred},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<folder_type> types{folder_type::inbox};
    if (c.thread_in_unread) types.push_back(folder_type::unread);
    // Earlier threads stay in the Inbox here. The new one is the latest, so it is row 0 and the
    // only thread the commands may name.
    const ObjectId thread = add(types, [&](Transaction&, VLMMessage& m) {
      m.set_unread(c.message_unread ? 1 : 0);
      m.set_starred(c.starred ? 1 : 0);
    });
    make_list();
    show(alice, folder_type::inbox);
    auto cell = cell_at(0);
    // The button shows the message's own flag, even where the thread's folders disagree and
    // pressing it does nothing.
    EXPECT_EQ(cell->unread_view->status, c.message_unread ? button_status::on : button_status::off);
    EXPECT_EQ(cell->starred_view->status, c.starred ? button_status::on : button_status::off);
    // Drops any command sent while the list was being shown, so the counts below belong to the
    // button alone.
    actions->commands.clear();
    cell->toggle_unread();
    if (c.dot) {
      ASSERT_EQ(actions->commands.size(), 1u);
      EXPECT_EQ(actions->commands[0].action_type, *c.dot);
      EXPECT_EQ(commanded_threads(0), std::vector<ObjectId>{thread});
    } else {
      EXPECT_TRUE(actions->commands.empty());
    }
    actions->commands.clear();
    cell->toggle_star();
    ASSERT_EQ(actions->commands.size(), 1u);
    EXPECT_EQ(actions->commands[0].action_type, c.star);
    EXPECT_EQ(commanded_threads(0), std::vector<ObjectId>{thread});
  }
}

// An absent preference behaves like 0: no picture is asked for and the texts start at 27. With 1
// they start at 67, leaving 40 for the picture, and the request carries the sender's mail.
TEST_F(MessageCell, PicturesFollowTheIconPreference) {
  add(std::vector<folder_type>{folder_type::inbox}, [](Transaction& t, VLMMessage& m) {
    VLMAddress from = VLMAddress::create(t);
    from.set_mail("ann@example.com");
    m.set_from(from);
  });
  const struct Case {
    std::optional<VLMPreferenceValue> show_icons;
    double inset;
    bool asks;
  } cases[] = {{std::int64_t{0}, 27, false}, {std::nullopt, 27, false}, {std::int64_t{1}, 67, true}};
  for (const Case& c : cases) {
    preferences.values.erase("pref_show_icons");
    if (c.show_icons) preferences.values["pref_show_icons"] = *c.show_icons;
    // Emptied before the list is made, since the requests to be counted come from filling its
    // cells.
    icon_requests.clear();
    make_list();
    show(alice, folder_type::inbox);
    auto cell = cell_at(0);
    EXPECT_EQ(cell->from_label->frame().min_x(), c.inset);
    EXPECT_EQ(cell->subject_label->frame().min_x(), c.inset);
    EXPECT_EQ(!icon_requests.empty(), c.asks);
    if (c.asks) {
      EXPECT_EQ(icon_requests.back()->mail, std::optional<std::string>("ann@example.com"));
    }
  }
}

// A notice counts only when its mail is the sender's. Then the cell drops the picture it holds and
// asks again, so a newer one can take its place.
TEST_F(MessageCell, APictureNoticeForAnotherMailChangesNothing) {
  preferences.values["pref_show_icons"] = std::int64_t{1};
  add(std::vector<folder_type>{folder_type::inbox}, [](Transaction& t, VLMMessage& m) {
    VLMAddress from = VLMAddress::create(t);
    from.set_mail("ann@example.com");
    m.set_from(from);
  });
  show(alice, folder_type::inbox);
  auto cell = cell_at(0);
  auto picture = std::make_shared<VLMImage>();
  picture->width = 1;
  picture->height = 1;
  // One pixel takes four bytes, which matches the width and height of 1.
  picture->pixels = {255, 0, 0, 255};
  cell->set_icon(picture, false);
  ASSERT_TRUE(cell->icon_fetched());
  EXPECT_TRUE(cell->img_view->contents());
  // Forgets the request made when the row was first shown, so that only those caused by the
  // notices are counted.
  icon_requests.clear();

  center.post(VLMIconManager::icon_downloaded_noty, {{"mail", std::string("bob@example.com")}});
  commit();
  EXPECT_TRUE(cell->icon_fetched());
  EXPECT_TRUE(icon_requests.empty());

  center.post(VLMIconManager::icon_downloaded_noty, {{"mail", std::string("ann@example.com")}});
  commit();
  EXPECT_FALSE(cell->icon_fetched());
  EXPECT_FALSE(cell->img_view->contents());
  // Exactly one new request follows, and until a picture is set the view stays empty.
  EXPECT_EQ(icon_requests.size(), 1u);

  // A placeholder is not a fetched picture.
  cell->set_icon(picture, true);
  EXPECT_FALSE(cell->icon_fetched());
}

// A row needs both a thread and a message to fill the cell. If either is missing, or the object is
// no row id at all, the previous content stays instead of being cleared or half replaced.
TEST_F(MessageCell, ARowWithoutThreadOrMessageLeavesTheCellAsItWas) {
  add(std::vector<folder_type>{folder_type::inbox}, subject("Kept"));
  show(alice, folder_type::inbox);
  auto cell = cell_at(0);
  ASSERT_EQ(text_of(*cell->subject_label), "Kept");
  const struct Case {
    const char* name;
    bool thread;
    bool message;
  } cases[] = {{"neither", false, false}, {"no message", true, false}, {"no thread", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ObjectId orphan = stack->perform_sync([&](Transaction& t) {
      VLMThreadSort row = VLMThreadSort::create(t);
      // The incomplete row is placed in Sent, outside the Inbox on show, so it reaches the cell
      // only through set_object().
      row.set_folder(alice.folder(t, folder_type::sent));
      VLMThread thread = add_thread(t, alice, {folder_type::sent});
      if (c.thread) row.set_thread(thread);
      if (c.message) {
        VLMMessage other = VLMMessage::create(t);
        // A subject of its own would show up if the cell used the message without checking for the
        // thread.
        other.set_subject("Other");
        row.set_message(other);
      }
      return row.object_id();
    });
    nova::drain_main_queue();
    cell->set_object(orphan);
    cell->reload_content();
    EXPECT_EQ(text_of(*cell->subject_label), "Kept");
  }
  cell->set_object(std::string("not a row"));
  cell->reload_content();
  EXPECT_EQ(text_of(*cell->subject_label), "Kept");
}

}  // namespace
}  // namespace nova::test
