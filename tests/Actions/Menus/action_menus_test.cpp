/*
 * Checks which actions the swipes, the menu bar, the row menu, the viewer menu and the address
 * menu offer for a given selection. Most tests build threads in a store transaction, put messages,
 * drafts or attachments on them, and pass them to VLMActionUtility within that same transaction.
 * The returned looks are reduced to their action types, so that order and separators are compared
 * along with the actions. Building blocks for the expected lists sit in the fixture, and a scoped
 * guard switches the extended entries on.
 */
#include "Actions/Menus/VLMActionMenus.h"
#include "Core/Config/VLMConfig.h"
#include "Store/TwoAccountsFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using T = vlm_action_type;
using Types = std::vector<T>;
constexpr T S = T::separator;

// A null look is mapped to none, so a missing entry shows up as a difference in the lists instead
// of a crash.
Types types_of(const VLMActionMenuList& entries) {
  Types types;
  for (const VLMActionLook& entry : entries) types.push_back(entry ? entry->action_type : T::none);
  return types;
}

// The extended_test setting on for one scope.
class ExtendedTest {
 public:
  // The old value is saved before the setting is changed. The destructor puts it back however the
  // scope is left, so later tests see the setting as it was.
  ExtendedTest() : saved_(VLMConfig::shared().extended_test) { VLMConfig::shared().extended_test = true; }
  ~ExtendedTest() { VLMConfig::shared().extended_test = saved_; }
  // A copy would restore the setting when it ended, while the first guard was still meant to hold
  // it.
  ExtendedTest(const ExtendedTest&) = delete;
  ExtendedTest& operator=(const ExtendedTest&) = delete;

 private:
  bool saved_;
};

class ActionMenusTest : public VLMTwoAccountsFixture {
 protected:
  // A local draft of the thread (in Drafts), being edited or not.
  VLMMessage add_draft(Transaction& t, const VLMThread& thread, bool editing) {
    // The last argument makes the message a local draft; the flag set next decides whether it
    // counts as being edited.
    VLMMessage draft = add_message(t, alice, thread, {folder_type::draft}, true);
    draft.set_local_editing_draft(editing ? 1 : 0);
    return draft;
  }
  void add_attachment(Transaction& t, const VLMThread& thread) {
    VLMAttachment attachment = VLMAttachment::create(t);
    attachment.set_name(std::string("plan.pdf"));
    // The attachment hangs on the thread's first message, so the thread must already have one.
    attachment.set_message(thread.messages().front());
  }

  // The entries of step 1 and step 3 of the menu bar's list, which every selection shows.
  static Types bar_head() {
    return {T::refresh_inbox_action, S, T::compose, T::send_menu_attach_files, T::send_menu_save_draft,
            T::send_menu_message, T::send_menu_and_archive, S};
  }
  static Types bar_moves() { return {T::prev_message, T::next_message, S}; }
  // Concatenates the parts in order and adds no separators; the parts carry their own.
  static Types joined(std::initializer_list<Types> parts) {
    Types all;
    for (const Types& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
};

TEST_F(ActionMenusTest, SwipesFollowTheFoldersAndTheDraftsOfTheThread) {
  struct Case {
    const char* name;
    // A function rather than a thread, because threads can be made only once the transaction is
    // open.
    std::function<VLMThread(Transaction&)> make;
    T left;  // none: no swipe that way
    T right;
  };
  // A thread with a message in the folder and a draft in Drafts being edited.
  const auto editing_draft_in = [&](folder_type type) {
    // The type is captured by value, since the returned lambda runs after this call has ended and
    // its parameter is gone.
    return [this, type](Transaction& t) {
      VLMThread thread = add_thread(t, alice, {type});
      add_draft(t, thread, true);
      return thread;
    };
  };
  // The two directions are decided separately. With messages in both inbox and trash, left still
  // archives because of the inbox, while right deletes because of the trash. An edited draft takes
  // away both swipes, unless a message lies in trash or spam: then right still deletes.
  const std::vector<Case> cases = {
      {"inbox", [&](Transaction& t) { return add_thread(t, alice, {folder_type::inbox}); }, T::archive, T::trash},
      {"trash", [&](Transaction& t) { return add_thread(t, alice, {folder_type::trash}); }, T::move_to_inbox,
       T::delete_},
      {"spam", [&](Transaction& t) { return add_thread(t, alice, {folder_type::spam}); }, T::move_to_inbox,
       T::delete_},
      {"inbox and trash",
       [&](Transaction& t) {
         VLMThread thread = add_thread(t, alice, {folder_type::inbox});
         add_message(t, alice, thread, {folder_type::trash});
         return thread;
       },
       T::archive, T::delete_},
      {"drafts", [&](Transaction& t) { return add_thread(t, alice, {folder_type::draft}); }, T::none, T::trash},
      {"drafts, editing", editing_draft_in(folder_type::draft), T::none, T::none},
      {"drafts, editing, a message in trash", editing_draft_in(folder_type::trash), T::none, T::delete_},
      {"drafts, editing, a message in spam", editing_draft_in(folder_type::spam), T::none, T::delete_},
      {"local draft outside drafts",
       [&](Transaction& t) {
         VLMThread thread = add_thread(t, alice, {folder_type::inbox});
         add_message(t, alice, thread, {folder_type::inbox}, true);
         return thread;
       },
       T::none, T::trash},
  };
  stack->perform_sync([&](Transaction& t) {
    for (const Case& c : cases) {
      // Names the case in a failure, as all cases share the same two expectations.
      SCOPED_TRACE(c.name);
      const VLMSwipeChoice choice = VLMActionUtility::swipe_actions({c.make(t)});
      EXPECT_EQ(choice.toward_left ? choice.toward_left->action_type : T::none, c.left);
      EXPECT_EQ(choice.toward_right ? choice.toward_right->action_type : T::none, c.right);
    }
  });
}

TEST_F(ActionMenusTest, TheBarListShowsThreadMessageEntriesOnlyForThreadsOfSeveralMessages) {
  const Types inbox_tail = {T::archive, T::trash, S, T::modify_label, T::move_to, S, T::mark_as_unread,
                            T::mark_as_starred, T::mark_as_spam, S, T::reply, T::reply_all, T::forward, S};
  const Types thread_entries = {T::toggle_single_thread_message, T::toggle_quote, T::prev_thread_message,
                                T::next_thread_message};
  stack->perform_sync([&](Transaction& t) {
    VLMThread single = add_thread(t, alice, {folder_type::inbox});
    // The attachment is there to show that a thread of one message gets no entry for saving
    // attachments, even when it has one.
    add_attachment(t, single);
    EXPECT_EQ(types_of(VLMActionUtility::app_menu_actions({single})), joined({bar_head(), bar_moves(), inbox_tail}));

    // The last argument is the number of messages. Three bring the thread entries but not yet the
    // one that expands the thread.
    VLMThread three = add_thread(t, alice, {folder_type::inbox}, false, 3);
    EXPECT_EQ(types_of(VLMActionUtility::app_menu_actions({three})),
              joined({bar_head(), thread_entries, {S}, bar_moves(), inbox_tail}));
    add_attachment(t, three);
    EXPECT_EQ(types_of(VLMActionUtility::app_menu_actions({three})),
              joined({bar_head(), thread_entries, {T::save_all_attachments, S}, bar_moves(), inbox_tail}));

    // Only the first thread counts; four messages bring "Expand Thread".
    VLMThread four = add_thread(t, alice, {folder_type::inbox}, false, 4);
    // The same two threads in both orders: with the four-message thread first its entries appear,
    // with the single one first they are gone.
    EXPECT_EQ(types_of(VLMActionUtility::app_menu_actions({four, single})),
              joined({bar_head(), {T::expand_thread}, thread_entries, {S}, bar_moves(), inbox_tail}));
    EXPECT_EQ(types_of(VLMActionUtility::app_menu_actions({single, four})),
              joined({bar_head(), bar_moves(), inbox_tail}));
  });
}

TEST_F(ActionMenusTest, TheBarListFollowsTheStateOfTheSelection) {
  stack->perform_sync([&](Transaction& t) {
    // An empty selection still gets a full list, with the choices of a thread that is outside the
    // inbox, read, unstarred and not spam.
    EXPECT_EQ(types_of(VLMActionUtility::app_menu_actions({})),
              joined({bar_head(), bar_moves(),
                      {T::move_to_inbox, T::trash, S, T::modify_label, T::move_to, S, T::mark_as_unread,
                       T::mark_as_starred, T::mark_as_spam, S, T::reply, T::reply_all, T::forward, S}}));

    // Each state flips its entry: unread gives mark as read, starred gives unstar, and the spam
    // message gives unspam. With a message in trash, the trash entry is gone and move to inbox
    // stands alone before the separator.
    VLMThread marked = add_thread(t, alice, {folder_type::trash, folder_type::starred}, true);
    add_message(t, alice, marked, {folder_type::spam});
    EXPECT_EQ(types_of(VLMActionUtility::app_menu_actions({marked})),
              joined({bar_head(), {T::toggle_single_thread_message, T::toggle_quote, T::prev_thread_message,
                                   T::next_thread_message, S},
                      bar_moves(),
                      {T::move_to_inbox, S, T::modify_label, T::move_to, S, T::mark_as_read, T::mark_as_unstarred,
                       T::mark_as_unspam, S, T::reply, T::reply_all, T::forward, S}}));

    // The draft is the second message, so the thread entries appear. Everything after the moves
    // shrinks to one separator.
    VLMThread editing = add_thread(t, alice, {folder_type::inbox});
    add_draft(t, editing, true);
    EXPECT_EQ(types_of(VLMActionUtility::app_menu_actions({editing})),
              joined({bar_head(), {T::toggle_single_thread_message, T::toggle_quote, T::prev_thread_message,
                                   T::next_thread_message, S},
                      bar_moves(), {S}}));
  });
}

TEST_F(ActionMenusTest, TheRowMenuOffersArchiveOnlyInTheInboxAndNothingWhileADraftIsEdited) {
  stack->perform_sync([&](Transaction& t) {
    VLMThread inbox = add_thread(t, alice, {folder_type::inbox}, true);
    EXPECT_EQ(types_of(VLMActionUtility::message_menu_actions({inbox})),
              (Types{T::reply, T::reply_all, T::forward, S, T::archive, T::trash, S, T::mark_as_read,
                     T::mark_as_starred, T::mark_as_spam, S, T::modify_label, T::move_to}));

    VLMThread labelled = add_thread(t, alice, {folder_type::generic});
    EXPECT_EQ(types_of(VLMActionUtility::message_menu_actions({labelled})),
              (Types{T::reply, T::reply_all, T::forward, S, T::trash, S, T::mark_as_unread, T::mark_as_starred,
                     T::mark_as_spam, S, T::modify_label, T::move_to}));

    // Neither archive nor trash applies, so their group is empty and two separators meet. The list
    // keeps both; the menu model built from such a list makes no section out of the gap.
    VLMThread trashed = add_thread(t, alice, {folder_type::trash});
    EXPECT_EQ(types_of(VLMActionUtility::message_menu_actions({trashed})),
              (Types{T::reply, T::reply_all, T::forward, S, S, T::mark_as_unread, T::mark_as_starred,
                     T::mark_as_spam, S, T::modify_label, T::move_to}));

    VLMThread editing = add_thread(t, alice, {folder_type::inbox});
    add_draft(t, editing, true);
    EXPECT_TRUE(VLMActionUtility::message_menu_actions({editing}).empty());
    // Holds until the end of the lambda, so both checks below run with the setting on. The edited
    // thread then gets a separator and the info entry, though nothing precedes them.
    const ExtendedTest extended;
    EXPECT_EQ(types_of(VLMActionUtility::message_menu_actions({editing})), (Types{S, T::thread_info}));
    EXPECT_EQ(types_of(VLMActionUtility::message_menu_actions({labelled})).back(), T::thread_info);
  });
}

TEST_F(ActionMenusTest, TheViewerMenuFollowsTheMessagesOwnFolders) {
  stack->perform_sync([&](Transaction& t) {
    // The two messages get opposite states, so a menu that looked at the whole thread would fail
    // one of the two checks.
    VLMThread thread = add_thread(t, alice, {folder_type::inbox, folder_type::unread});
    VLMMessage in_trash = add_message(t, alice, thread, {folder_type::trash, folder_type::starred, folder_type::spam});
    EXPECT_EQ(types_of(VLMActionUtility::detail_menu_actions(thread.messages().front())),
              (Types{T::archive, T::trash, S, T::modify_label, T::move_to, S, T::mark_as_read, T::mark_as_starred,
                     T::mark_as_spam, T::print}));
    // The thread is in the inbox, this message is not.
    EXPECT_EQ(types_of(VLMActionUtility::detail_menu_actions(in_trash)),
              (Types{T::move_to_inbox, S, T::modify_label, T::move_to, S, T::mark_as_unread, T::mark_as_unstarred,
                     T::mark_as_unspam, T::print}));

    // A message that was never put in a thread gets no menu, and the extended setting further down
    // does not change that.
    VLMMessage loose = VLMMessage::create(t);
    EXPECT_TRUE(VLMActionUtility::detail_menu_actions(loose).empty());

    VLMThread editing = add_thread(t, alice, {folder_type::inbox});
    add_draft(t, editing, true);
    // The menu is asked for the thread's first message, yet the draft being edited elsewhere in
    // the thread reduces it to print.
    EXPECT_EQ(types_of(VLMActionUtility::detail_menu_actions(editing.messages().front())), (Types{T::print}));
    const ExtendedTest extended;
    EXPECT_EQ(types_of(VLMActionUtility::detail_menu_actions(editing.messages().front())),
              (Types{T::print, S, T::show_message_render_content, T::show_thread_render, T::show_render_folder,
                     T::show_message_folder, T::fetch_icon}));
    EXPECT_TRUE(VLMActionUtility::detail_menu_actions(loose).empty());
  });
}

TEST_F(ActionMenusTest, TheAddressMenuAndFreshSeparators) {
  EXPECT_EQ(types_of(VLMActionUtility::address_menu_actions()),
            (Types{T::compose_custom, T::copy_address, T::add_to_address_book, T::search_address}));
  // The menu hands out the same look that ui_info gives, whereas separators, checked next, differ
  // from call to call and from the look registered for their type.
  EXPECT_EQ(VLMActionUtility::address_menu_actions()[0], VLMActionUtility::ui_info(T::compose_custom));
  const VLMActionLook first = VLMActionUtility::separator_entry();
  EXPECT_NE(first, VLMActionUtility::separator_entry());
  EXPECT_EQ(first->name, "none");
  EXPECT_NE(first, VLMActionUtility::ui_info(T::separator));
}

TEST_F(ActionMenusTest, EditingDraftsAreLiveLocalDraftsStillOpen) {
  stack->perform_sync([&](Transaction& t) {
    EXPECT_FALSE(VLMActionUtility::threads_have_editing_draft({}));
    VLMThread thread = add_thread(t, alice, {folder_type::inbox});
    VLMMessage draft = add_draft(t, thread, false);
    EXPECT_FALSE(VLMActionUtility::threads_have_editing_draft({thread}));
    draft.set_local_editing_draft(1);
    // Here the second thread decides, unlike in the menu bar's list, where the first thread alone
    // counts.
    EXPECT_TRUE(VLMActionUtility::threads_have_editing_draft({add_thread(t, bob, {}), thread}));
    // The editing flag is still 1 at this point; the deleted flag outweighs it.
    draft.set_local_deleted_draft(1);
    EXPECT_FALSE(VLMActionUtility::threads_have_editing_draft({thread}));
  });
}

}  // namespace
