/*
 * Checks the records that VLMActionUtility::inverse_action builds to undo or redo an action. Leaf
 * and group records are made inside an open transaction, handed over with an empty parent, and the
 * new record is compared with its original; the flag after the parent chooses undo (true) or redo
 * (false). An undo depends on the kind of action and can be refused, while a redo copies the type
 * and both folder lists. Groups are inverted child by child, so one child without a reverse makes
 * the whole group fail.
 */
#include "Core/Operations/VLMDataOperation.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Actions/VLMActionMessageLabels.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Store/TwoAccountsFixture.h"

#include <functional>

namespace {

using Types = std::vector<folder_type>;

// Builds the records the tests invert. The helpers take the caller's transaction, so originals and
// inverses live in the same one, except where a test commits a group first and inverts it in an
// operation.
class InverseActionTest : public VLMTwoAccountsFixture {
 protected:
  // A leaf record of Alice's with one thread and one message, given in `current`.
  VLMAction leaf(Transaction& t, const char* type, const Types& add, const Types& remove,
                 folder_type current = folder_type::inbox) {
    VLMAction action = VLMAction::create(t);
    action.set_action_type(std::string(type));
    action.set_action_account(alice.in(t));
    action.set_action_current_folder(alice.folder(t, current));
    for (folder_type f : add) action.add_to_action_folders_add(alice.folder(t, f));
    for (folder_type f : remove) action.add_to_action_folders_remove(alice.folder(t, f));
    // The thread lies in the same folder that the action names as current. A test that needs the
    // two lists to disagree with the thread's real folders passes another `current`.
    VLMThread thread = add_thread(t, alice, {current});
    action.add_to_action_threads(thread);
    action.add_to_action_messages(thread.messages().front());
    // Both flags are switched on so that a plain copy of the record would be noticed: the undo is
    // expected to have them at 0.
    action.set_action_is_undoable(1);
    action.set_action_is_retryable(1);
    return action;
  }
  // Gives a group without the account-group flag; a test that wants an account group sets that
  // flag itself.
  VLMAction group(Transaction& t, const char* type, const std::vector<VLMAction>& children) {
    VLMAction g = VLMAction::create(t);
    g.set_action_type(std::string(type));
    g.set_action_group(1);
    g.set_action_account(alice.in(t));
    for (const VLMAction& child : children) {
      // The link and the flag are two separate fields, and a child of an ordinary group needs
      // both. The setters work through a const reference because a VLMAction is a handle to its
      // record.
      child.set_parent_action(g);
      child.set_action_has_parent(1);
    }
    return g;
  }
  // The folder types of the folders, in the order of the relation.
  static Types types_of(const std::vector<VLMFolder>& folders) {
    Types types;
    for (const VLMFolder& f : folders) types.push_back(static_cast<folder_type>(f.folderType()));
    return types;
  }
  // Runs the body and hands back the VLMError it throws. Other exceptions pass through and fail
  // the test. When nothing is thrown, the failure is noted and a generic error returned, so that
  // the caller's check for a specific code fails too instead of having nothing to look at.
  static VLMError error_of(const std::function<void()>& body) {
    try {
      body();
    } catch (const VLMError& error) {
      return error;
    }
    ADD_FAILURE() << "no error";
    return VLMError(generic_error::generic_error);
  }
};

TEST_F(InverseActionTest, UndoOfEachLeafKind) {
  struct Case {
    const char* name;
    const char* type;
    // These are the lists of the original action; undo_add and undo_remove are what its inverse
    // must hold. Archive, for example, removes Inbox, so its undo is again an "action_archive" but
    // with Inbox in the add list. The direction lies in the lists, not in the type. Trash is the
    // exception: its own lists are empty, so the undo becomes a label change built from the
    // current folder (Inbox) and the account's Trash.
    Types add, remove;
    const char* undo_type;
    Types undo_add, undo_remove;
  } cases[] = {
      {"archive adds back what it removed", "action_archive", {}, {folder_type::inbox}, "action_archive",
       {folder_type::inbox}, {}},
      {"read adds Unread back", "action_mark_as_read", {}, {folder_type::unread}, "action_mark_as_read",
       {folder_type::unread}, {}},
      {"unstar adds Starred back", "action_mark_as_unstarred", {}, {folder_type::starred}, "action_mark_as_unstarred",
       {folder_type::starred}, {}},
      {"unspam adds Spam back", "action_mark_as_unspam", {}, {folder_type::spam}, "action_mark_as_unspam",
       {folder_type::spam}, {}},
      {"unread removes Unread", "action_mark_as_unread", {folder_type::unread}, {}, "action_mark_as_unread", {},
       {folder_type::unread}},
      {"star removes Starred", "action_mark_as_starred", {folder_type::starred}, {}, "action_mark_as_starred", {},
       {folder_type::starred}},
      {"spam removes Spam and restores nothing else", "action_mark_as_spam", {folder_type::spam}, {folder_type::inbox},
       "action_mark_as_spam", {}, {folder_type::spam}},
      {"label swaps both lists", "action_modify_label", {folder_type::generic}, {folder_type::inbox},
       "action_modify_label", {folder_type::inbox}, {folder_type::generic}},
      {"move to inbox swaps both lists", "action_move_to_inbox", {folder_type::inbox}, {folder_type::spam},
       "action_move_to_inbox", {folder_type::spam}, {folder_type::inbox}},
      {"trash goes back to its folder and out of Trash", "action_trash", {}, {}, "action_modify_label",
       {folder_type::inbox}, {folder_type::trash}},
  };
  stack->perform_sync([&](Transaction& t) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      VLMAction action = leaf(t, c.type, c.add, c.remove);
      // The empty VLMAction means that the new record has no parent, which is why the parent flag
      // and link are expected to be unset below.
      VLMAction undo = VLMActionUtility::inverse_action(action, VLMAction(), true, t);
      EXPECT_EQ(undo.action_type(), c.undo_type);
      EXPECT_EQ(types_of(undo.action_folders_add()), c.undo_add);
      EXPECT_EQ(types_of(undo.action_folders_remove()), c.undo_remove);
      EXPECT_EQ(undo.action_is_undo(), 1);
      // The two records point at each other, so either can be found from the other.
      EXPECT_EQ(undo.original_undo_action(), action);
      EXPECT_EQ(action.undo_action(), undo);
      EXPECT_EQ(undo.action_account(), action.action_account());
      EXPECT_EQ(undo.action_current_folder(), action.action_current_folder());
      EXPECT_EQ(undo.action_threads(), action.action_threads());
      EXPECT_EQ(undo.action_messages(), action.action_messages());
      EXPECT_EQ(undo.action_has_parent(), 0);
      EXPECT_FALSE(undo.parent_action());
      // A new record of its own: it is not undone, repeated or retried itself.
      EXPECT_EQ(undo.action_is_undoable() + undo.action_is_redoable() + undo.action_is_retryable(), 0);
    }
  });
}

TEST_F(InverseActionTest, TrashWithoutAnAccountOnlyAddsItsFolderBack) {
  stack->perform_sync([&](Transaction& t) {
    VLMAction trash = leaf(t, "action_trash", {}, {});
    // The current folder is linked on the record itself and is still known without an account. The
    // Trash folder is not, so the remove list stays empty instead of the undo failing.
    trash.set_action_account(VLMAccount());
    VLMAction undo = VLMActionUtility::inverse_action(trash, VLMAction(), true, t);
    EXPECT_EQ(undo.action_type(), "action_modify_label");
    EXPECT_EQ(types_of(undo.action_folders_add()), Types{folder_type::inbox});
    EXPECT_TRUE(undo.action_folders_remove().empty());
  });
}

TEST_F(InverseActionTest, CommandsWithoutAReverseFailAndTheTransactionKeepsNothing) {
  // "action_move_to" is refused although both its lists are filled: having lists to swap is not
  // enough, the kind of action decides. The redo test below accepts the same type.
  for (const char* type : {"action_delete", "action_move_to", "action_open_message"}) {
    SCOPED_TRACE(type);
    stack->perform_sync([&](Transaction& t) {
      VLMAction action = leaf(t, type, {folder_type::generic}, {folder_type::inbox});
      // Counted after the leaf exists, so the comparison sees just what inverse_action adds.
      const std::size_t before = t.count(VLMAction::request());
      // The error is caught inside the block, so the transaction carries on and no rollback tidies
      // up. The equal count therefore shows that the failed call itself left no record behind.
      EXPECT_TRUE(error_of([&] { VLMActionUtility::inverse_action(action, VLMAction(), true, t); })
                      .is(action_error::missing_undo_action));
      EXPECT_EQ(t.count(VLMAction::request()), before);
    });
  }

  // A group with one such child: the whole undo fails, and the failed transaction keeps none of
  // the records made before the failure.
  const ObjectId archive_group = stack->perform_sync([&](Transaction& t) {
    // The archive child comes first and can be reversed; the delete child cannot. Only the id
    // leaves the block, because the operation below loads the group again in its own transaction.
    return group(t, "action_group",
                 {leaf(t, "action_archive", {}, {folder_type::inbox}), leaf(t, "action_delete", {}, {})})
        .object_id();
  });
  // The three leaves of the loop above are stored as well, so the later count is compared with
  // this one and not with a fixed number.
  const std::size_t stored = stack->perform_read([](Transaction& t) { return t.count(VLMAction::request()); });
  auto undo = std::make_shared<VLMDataOperation<bool>>();
  // Here the error is not caught in the block. It leaves the block, ends the transaction and is
  // then found in the operation's error(). The block refers to local variables, so the wait below
  // has to come before they go out of scope.
  undo->data_block = [&](Transaction& t) {
    VLMActionUtility::inverse_action(VLMAction(t.object(archive_group)), VLMAction(), true, t);
    return true;
  };
  nova::OperationQueue queue("inverse-action-test");
  queue.add_operation(undo);
  undo->wait_until_finished();
  // An assertion and not an expectation, since the next line reads through the error.
  ASSERT_TRUE(undo->error());
  EXPECT_TRUE(undo->error()->is(action_error::missing_undo_action));
  EXPECT_EQ(stack->perform_read([](Transaction& t) { return t.count(VLMAction::request()); }), stored);
}

TEST_F(InverseActionTest, UnknownTypesAndEmptyGroupsFail) {
  stack->perform_sync([&](Transaction& t) {
    VLMAction unknown = leaf(t, "action_nothing", {}, {});
    // Even a redo, which otherwise copies any leaf, needs a known type. A missing type gives the
    // same error as an unknown one.
    EXPECT_TRUE(error_of([&] { VLMActionUtility::inverse_action(unknown, VLMAction(), false, t); })
                    .is(action_error::missing_action_type));
    unknown.set_action_type(std::nullopt);
    EXPECT_TRUE(error_of([&] { VLMActionUtility::inverse_action(unknown, VLMAction(), true, t); })
                    .is(action_error::missing_action_type));
    VLMAction empty = group(t, "action_group", {});
    EXPECT_TRUE(error_of([&] { VLMActionUtility::inverse_action(empty, VLMAction(), true, t); })
                    .is(action_error::missing_sub_actions));
  });
}

TEST_F(InverseActionTest, GroupsGiveGroupsOfTheChildrensInverses) {
  stack->perform_sync([&](Transaction& t) {
    std::vector<VLMAction> archives;
    for (int i = 0; i < 3; ++i) archives.push_back(leaf(t, "action_archive", {}, {folder_type::inbox}));
    VLMAction chunks = group(t, "action_group", archives);
    // Set on the original to show that inverse_action also writes to the record it is given: the
    // flag must be back at 0 afterwards.
    chunks.set_action_no_run(1);
    VLMAction undo = VLMActionUtility::inverse_action(chunks, VLMAction(), true, t);
    EXPECT_EQ(chunks.action_no_run(), 0);
    EXPECT_EQ(undo.action_type(), "action_group");
    EXPECT_EQ(undo.action_group(), 1);
    EXPECT_EQ(undo.action_account_group(), 0);
    EXPECT_EQ(undo.action_is_undo(), 1);
    EXPECT_EQ(undo.original_undo_action(), chunks);
    EXPECT_EQ(undo.action_account(), alice.in(t));
    const std::vector<VLMAction> children = undo.sub_actions();
    ASSERT_EQ(children.size(), 3u);
    for (const VLMAction& child : children) {
      EXPECT_EQ(child.action_type(), "action_archive");
      EXPECT_EQ(types_of(child.action_folders_add()), Types{folder_type::inbox});
      // The children of an ordinary group carry both the link to the new group and the parent
      // flag, just as the helper sets them.
      EXPECT_EQ(child.action_has_parent(), 1);
      EXPECT_EQ(child.parent_action(), undo);
    }

    // A group below an account group: its inverse hangs below the new account group without
    // the parent flag.
    VLMAction accounts = group(t, "action_account_group", {group(t, "action_group", {leaf(t, "action_trash", {}, {})})});
    // The helper has set action_group already, so an account group carries both flags.
    accounts.set_action_account_group(1);
    VLMAction redo = VLMActionUtility::inverse_action(accounts, VLMAction(), false, t);
    EXPECT_EQ(redo.action_type(), "action_account_group");
    EXPECT_EQ(redo.action_account_group(), 1);
    EXPECT_EQ(redo.action_is_redo(), 1);
    ASSERT_EQ(redo.sub_actions().size(), 1u);
    VLMAction nested = redo.sub_actions().front();
    EXPECT_EQ(nested.action_group(), 1);
    EXPECT_EQ(nested.parent_action(), redo);
    // The helper gave the original nested group the flag 1, so 0 here shows that it is worked out
    // anew and not copied. One level further down the leaf has it again, because its parent is an
    // ordinary group.
    EXPECT_EQ(nested.action_has_parent(), 0);
    ASSERT_EQ(nested.sub_actions().size(), 1u);
    EXPECT_EQ(nested.sub_actions().front().action_has_parent(), 1);
  });
}

// Archived from a label, threads that were never in the Inbox: the undo's records have nothing
// to put back, so neither they nor their group run.
TEST_F(InverseActionTest, AGroupWhoseUndoChangesNothingIsDoneAtOnce) {
  stack->perform_sync([&](Transaction& t) {
    std::vector<VLMAction> archives;
    for (int i = 0; i < 2; ++i) {
      // The threads lie in a generic label while the action claims to remove Inbox, so the list
      // and the real folders disagree.
      VLMAction archive = leaf(t, "action_archive", {}, {folder_type::inbox}, folder_type::generic);
      archive.set_action_messages({});
      // Has to run before the inverse is made. Without it an undo adds back whatever the remove
      // list names: the unspam case above gets Spam back although its thread lies in the Inbox.
      VLMActionMessageLabels::record(archive);
      archives.push_back(archive);
    }
    VLMAction undo = VLMActionUtility::inverse_action(group(t, "action_group", archives), VLMAction(), true, t);
    // The group and its two children, so each of the three new records is checked. A group whose
    // children have nothing to do is closed like them, with no threads or messages left on it.
    for (const VLMAction& record : {undo, undo.sub_actions().front(), undo.sub_actions().back()}) {
      EXPECT_EQ(record.action_no_run(), 1);
      EXPECT_EQ(record.action_run_state(), raw_value(vlm_action_run_state::done));
      EXPECT_TRUE(record.action_threads().empty());
      EXPECT_TRUE(record.action_messages().empty());
    }
  });
}

TEST_F(InverseActionTest, RedoRepeatsAnyLeaf) {
  stack->perform_sync([&](Transaction& t) {
    // The first two types have no undo but can be repeated. "action_none" is a known type and
    // passes, unlike the unknown "action_nothing" above.
    for (const char* type : {"action_delete", "action_move_to", "action_archive", "action_none"}) {
      SCOPED_TRACE(type);
      VLMAction action = leaf(t, type, {folder_type::generic}, {folder_type::inbox, folder_type::unread});
      VLMAction redo = VLMActionUtility::inverse_action(action, VLMAction(), false, t);
      EXPECT_EQ(redo.action_type(), type);
      // A redo keeps the direction: generic stays in the add list, Inbox and Unread in the remove
      // list. An undo would swap or drop them.
      EXPECT_EQ(redo.action_folders_add(), action.action_folders_add());
      EXPECT_EQ(redo.action_folders_remove(), action.action_folders_remove());
      EXPECT_EQ(redo.action_is_redo(), 1);
      EXPECT_EQ(redo.action_is_undo(), 0);
      EXPECT_EQ(redo.original_redo_action(), action);
      EXPECT_EQ(redo.action_threads(), action.action_threads());
    }
  });
}

}  // namespace
