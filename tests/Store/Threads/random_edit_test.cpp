// Random sequences of folder and flag changes, deletions and pending actions, checked after every
// step against a small model that applies the sort-row rules one by one.
#include "ThreadFixture.h"

#include <algorithm>
#include <random>
#include <set>

namespace {

// Stands for "no message" wherever the model stores an index into messages.
constexpr int kNone = -1;

// Folders are indexes into the fixture's folders. A message ends in two ways: deleted_draft keeps
// it in the thread's folder set but out of the rows, while gone means that it has left the store
// and its entity must not be used.
struct ModelMessage {
  int thread = 0;
  std::int64_t seconds = 0;
  std::set<int> folders;
  bool local = false;
  bool deleted_draft = false;
  bool gone = false;
  VLMMessage entity;
};

// The newest message of a folder and the oldest, for the reverse order. Both are carried over from
// sort to sort, so a row can go on naming a message that has since left the folder.
struct ModelRow {
  int message = kNone;
  int inverse = kNone;
};

// pending caches whether the action still hides rows and has to be worked out again after each
// change to the entity.
struct ModelAction {
  std::string type;
  bool pending = false;
  std::set<int> removes;
  VLMAction entity;
};

// What the store should hold for one thread. The rows are keyed by folder index; the all-mail row
// is kept apart because it follows rules of its own.
struct ModelThread {
  bool gone = false;
  std::set<int> folders;
  std::map<int, ModelRow> rows;
  std::optional<ModelRow> all_mail;
  std::vector<int> actions;
  int spam = 0, trash = 0, all_local = 0, has_local = 0;
  VLMThread entity;
};

class RandomEditTest : public VLMStoreFixture {
 protected:
  // The position in this list is the folder index used throughout the model. The two generic
  // entries must stay at 6 and 7, as the test maps index 6 to label and the other to label2.
  // all_mail is absent, so no message is ever put into it.
  std::vector<folder_type> types = {folder_type::inbox, folder_type::starred, folder_type::unread, folder_type::spam,
                                    folder_type::trash, folder_type::draft, folder_type::generic, folder_type::generic};
  std::vector<VLMFolder> folders;  // index = model folder
  VLMFolder all_mail;
  std::vector<ModelMessage> messages;
  std::vector<ModelThread> threads;
  std::vector<ModelAction> actions;

  int folder_index(folder_type type) const {
    return static_cast<int>(std::find(types.begin(), types.end(), type) - types.begin());
  }

  // Indexes of the thread's messages that are neither gone nor marked deleted, oldest first:
  // front() is the oldest and back() the newest. The dates are all different, so the order has no
  // ties.
  std::vector<int> live(int thread) const {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(messages.size()); ++i)
      if (messages[i].thread == thread && !messages[i].gone && !messages[i].deleted_draft) out.push_back(i);
    std::sort(out.begin(), out.end(), [&](int a, int b) { return messages[a].seconds < messages[b].seconds; });
    return out;
  }

  // The thread refresh as the rules give it: folder set, flags when it changed, rows.
  void model_refresh(int t) {
    ModelThread& thread = threads[t];
    // Collected from all messages still in the store, marked drafts included, and not from live().
    std::set<int> all;
    bool any_message = false;
    for (const ModelMessage& m : messages)
      if (m.thread == t && !m.gone) {
        any_message = true;
        all.insert(m.folders.begin(), m.folders.end());
      }
    // The flags are left alone when the folder set stays the same. Example: a local draft in
    // folder 0 joins a thread that has folders 0 and 1, and has_local keeps its old value.
    if (any_message && all != thread.folders) {
      thread.folders = all;
      model_flags(t);
    }
    model_sort(t);
  }

  // The thread's flags from its live messages.
  void model_flags(int t) {
    ModelThread& thread = threads[t];
    const std::vector<int> l = live(t);
    // all_of is true for an empty list, so a thread with no live message counts as spam and as all
    // local, while trash asks for at least one message and becomes 0.
    auto every = [&](auto pred) { return std::all_of(l.begin(), l.end(), pred); };
    thread.spam = every([&](int i) { return messages[i].folders.count(folder_index(folder_type::spam)) > 0; });
    thread.trash = !l.empty() &&
                   every([&](int i) { return messages[i].folders.count(folder_index(folder_type::trash)) > 0; });
    thread.all_local = every([&](int i) { return messages[i].local; });
    thread.has_local = std::any_of(l.begin(), l.end(), [&](int i) { return messages[i].local; });
  }

  void model_sort(int t) {
    ModelThread& thread = threads[t];
    const std::vector<int> l = live(t);
    // One pass over the date-ordered list fills both maps: each assignment to newest replaces the
    // earlier one, and try_emplace keeps the first entry.
    std::map<int, int> newest, oldest;
    for (int i : l)
      for (int f : messages[i].folders) {
        newest[f] = i;  // later dates overwrite: the newest
        oldest.try_emplace(f, i);
      }
    // Rows that lost their message to a deletion go first, so the loop below creates them anew
    // instead of comparing dates with an index of -1.
    std::erase_if(thread.rows, [](const auto& entry) { return entry.second.message == kNone; });
    if (thread.all_mail && thread.all_mail->message == kNone) thread.all_mail.reset();
    // Copied after that removal and before new rows are added, so the second loop can skip rows
    // made in this pass.
    const std::map<int, ModelRow> existing = thread.rows;
    for (auto [f, i] : newest) {
      auto found = thread.rows.find(f);
      if (found == thread.rows.end()) {
        // A new row names the newest message on both sides. With messages at 100 and 200 it starts
        // as 200 and 200, and only the next sort moves the inverse to 100.
        thread.rows[f] = {i, i};
      } else if (messages[i].seconds > messages[found->second.message].seconds) {
        // Replaced by a strictly newer message only. If the newest message leaves the folder and
        // older ones remain, the row keeps naming it.
        found->second.message = i;
      }
    }
    for (auto [f, i] : oldest) {
      if (!existing.count(f)) continue;
      ModelRow& row = thread.rows[f];
      // A row without an inverse is treated as one second later than the candidate, so the
      // comparison below always takes the candidate.
      const std::int64_t t_inv = row.inverse == kNone ? messages[i].seconds + 1 : messages[row.inverse].seconds;
      if (messages[i].seconds < t_inv) row.inverse = i;
    }
    // A folder that no live message is in any more loses its row, whatever the row still names.
    std::erase_if(thread.rows, [&](const auto& entry) { return !newest.count(entry.first); });
    // Without folder rows an existing all-mail row is dropped, but a missing one is created, so
    // sorting twice differs from sorting once. The model must therefore sort exactly as often as
    // the calls it mirrors.
    if (thread.all_mail && thread.rows.empty()) {
      thread.all_mail.reset();
    } else {
      thread.all_mail = ModelRow{l.empty() ? kNone : l.back(), l.empty() ? kNone : l.front()};
    }
  }

  // One pending action is enough to hide a row. Trash and spam spare their own folder unless it is
  // also listed in removes, which is checked last for each type.
  bool model_hidden(int t, int f) const {
    for (int a : threads[t].actions) {
      const ModelAction& action = actions[a];
      if (!action.pending) continue;
      if (action.type == "action_delete") return true;
      if (action.type == "action_trash" && f != folder_index(folder_type::trash)) return true;
      if (action.type == "action_mark_as_spam" && f != folder_index(folder_type::spam)) return true;
      if (action.removes.count(f)) return true;
    }
    return false;
  }

  // Gives a null handle for kNone, so rows that name no message can be compared in the same way.
  VLMMessage entity_of(int i) const { return i == kNone ? VLMMessage{} : messages[i].entity; }

  void check_row(const VLMThreadSort& row, const ModelRow& expected, bool all_mail_row) {
    EXPECT_EQ(row.message(), entity_of(expected.message));
    EXPECT_EQ(row.inverse_message(), entity_of(expected.inverse));
    const auto date = expected.message == kNone ? std::nullopt : std::optional(at(messages[expected.message].seconds));
    const auto inverse_date =
        expected.inverse == kNone ? std::nullopt : std::optional(at(messages[expected.inverse].seconds));
    EXPECT_EQ(row.date(), date);
    EXPECT_EQ(row.inverse_date(), inverse_date);
    EXPECT_EQ(row.day(), VLMSortThreadUtility::day_number(date));
    if (!all_mail_row) {
      // The model keeps no internal date; it relies on Mailbox::message setting it one second
      // after the date.
      EXPECT_EQ(row.internal_date(), date ? std::optional(*date + std::chrono::seconds(1)) : std::nullopt);
    }
  }

  // Compares one thread's entity with its model. The ASSERT checks leave only this function, so
  // the caller has to look for failures itself.
  void check(int t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    const ModelThread& model = threads[t];
    const VLMThread& thread = model.entity;
    // Folder set: the union of all its messages' folders.
    std::set<nova::data::ObjectId> expected_folders, actual_folders;
    for (const ModelMessage& m : messages)
      if (m.thread == t && !m.gone)
        for (int f : m.folders) expected_folders.insert(folders[f].object_id());
    for (const VLMFolder& f : thread.folders()) actual_folders.insert(f.object_id());
    EXPECT_EQ(actual_folders, expected_folders);
    EXPECT_EQ(thread.is_thread_spam(), model.spam);
    EXPECT_EQ(thread.is_thread_trash(), model.trash);
    EXPECT_EQ(thread.all_is_local_draft(), model.all_local);
    EXPECT_EQ(thread.has_local_draft(), model.has_local);

    std::size_t folder_rows = 0;
    bool saw_all_mail = false;
    for (const VLMThreadSort& row : thread.sort_threads()) {
      ASSERT_TRUE(row.folder());
      // The all-mail folder is not in the folders list, so it has to be handled before the index
      // lookup below.
      if (row.folder() == all_mail) {
        EXPECT_FALSE(saw_all_mail);
        saw_all_mail = true;
        ASSERT_TRUE(model.all_mail);
        check_row(row, *model.all_mail, true);
        EXPECT_EQ(row.action_removed(), 0);
        continue;
      }
      // An unknown folder gives folders.size(), which is no key in the model's rows, so the check
      // two lines on fails and reports it.
      const int f = static_cast<int>(std::find(folders.begin(), folders.end(), row.folder()) - folders.begin());
      ++folder_rows;
      auto expected = model.rows.find(f);
      ASSERT_NE(expected, model.rows.end()) << "row in folder " << f;
      EXPECT_TRUE(row.message());
      check_row(row, expected->second, false);
      EXPECT_EQ(row.action_removed(), model_hidden(t, f) ? 1 : 0) << "folder " << f;
    }
    // The loop found a model row for each stored one; equal counts catch rows that the model has
    // and the store lacks.
    EXPECT_EQ(folder_rows, model.rows.size());
    EXPECT_EQ(saw_all_mail, model.all_mail.has_value());
    // Every folder a live message is in has its row.
    for (int i : live(t))
      for (int f : messages[i].folders) EXPECT_TRUE(model.rows.count(f));
  }
};

TEST_F(RandomEditTest, SortRowsFollowTheRules) {
  // Each seed is a separate run with a new mailbox in the same store; the trace prints the seed,
  // which is what is needed to repeat a failing run.
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    stack->perform_sync([&](Transaction& t) {
      std::mt19937 random(seed);
      auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
      auto pick = [&](std::size_t n) { return static_cast<int>(random() % n); };
      messages.clear();
      threads.clear();
      actions.clear();
      folders.clear();
      Mailbox box = Mailbox::make(t);
      for (std::size_t i = 0; i < types.size(); ++i)
        folders.push_back(types[i] == folder_type::generic ? (i == 6 ? box.label : box.label2) : box[types[i]]);
      all_mail = box[folder_type::all_mail];
      // 400 different dates, 60 seconds apart, from 1'000 to 24'940. A step uses at most one and
      // there are 300 steps, so they cannot run out. The shuffle makes messages arrive out of date
      // order, which the newest and oldest rules need to be tested at all.
      std::vector<std::int64_t> dates(400);
      for (std::size_t i = 0; i < dates.size(); ++i) dates[i] = 1'000 + static_cast<std::int64_t>(i) * 60;
      std::shuffle(dates.begin(), dates.end(), random);

      auto live_threads = [&] {
        std::vector<int> out;
        for (int i = 0; i < static_cast<int>(threads.size()); ++i)
          if (!threads[i].gone) out.push_back(i);
        return out;
      };
      auto present_messages = [&] {
        std::vector<int> out;
        for (int i = 0; i < static_cast<int>(messages.size()); ++i)
          if (!messages[i].gone) out.push_back(i);
        return out;
      };

      for (int step = 0; step < 300 && !dates.empty(); ++step) {
        // Out of 100 draws about 30 add a message, 30 toggle a folder, 12 delete, 14 add an action
        // and 14 move one on. With no thread or message left a message is added whatever the
        // number.
        const int op = pick(100);
        const std::vector<int> alive = live_threads();
        const std::vector<int> present = present_messages();
        if (op < 30 || alive.empty() || present.empty()) {
          // A new message, in a new thread or an existing one.
          int ti;
          if (alive.empty() || chance(25)) {
            threads.push_back({});
            threads.back().entity = box.thread(t);
            ti = static_cast<int>(threads.size()) - 1;
          } else {
            ti = alive[pick(alive.size())];
          }
          ModelMessage m;
          m.thread = ti;
          m.seconds = dates.back();
          dates.pop_back();
          m.local = chance(20);
          for (int f = 0; f < static_cast<int>(folders.size()); ++f)
            if (chance(20)) m.folders.insert(f);
          std::vector<VLMFolder> fs;
          for (int f : m.folders) fs.push_back(folders[f]);
          m.entity = box.message(t, threads[ti].entity, m.seconds, fs, m.local);
          messages.push_back(m);
          // message() does not refresh the thread, so this call does, once, and the model
          // refreshes once to match.
          VLMMessageUtility::flags_from_folders(m.entity, true, t);
          model_refresh(ti);
        } else if (op < 60) {
          // Toggle one folder of a message.
          const int mi = present[pick(present.size())];
          const int f = pick(folders.size());
          ModelMessage& m = messages[mi];
          // erase returns 1 when the message was in the folder, so one call both tests and
          // removes, and the entity then follows the model.
          if (m.folders.erase(f)) {
            m.entity.remove_from_folders(folders[f]);
          } else {
            m.folders.insert(f);
            m.entity.add_to_folders(folders[f]);
          }
          VLMMessageUtility::flags_from_folders(m.entity, true, t);
          model_refresh(m.thread);
        } else if (op < 72) {
          // Delete a message: mark only, or for good.
          const int mi = present[pick(present.size())];
          ModelMessage& m = messages[mi];
          // A draft that was only marked is still present, so a later step can pick it again and
          // mark it once more or delete it for good.
          const bool only_mark = m.local && chance(40);
          if (only_mark) {
            VLMMessageUtility::mark_local_draft_deleted(VLMLocalMessage::cast(m.entity.object()), t);
            VLMThreadUtility::refresh_thread(m.entity.thread(), t);
          } else {
            VLMMessageUtility::delete_message(m.entity, t);
          }
          if (m.local) m.deleted_draft = true;
          ModelThread& thread = threads[m.thread];
          // Marking a draft deleted, and a message leaving, recompute the thread's flags at once.
          if (only_mark) {
            model_flags(m.thread);
            model_refresh(m.thread);
          } else {
            // Deleting a message empties the references to it. This must happen before
            // model_refresh, because the sort drops rows by looking for kNone.
            for (auto& [f, row] : thread.rows) {
              if (row.message == mi) row.message = kNone;
              if (row.inverse == mi) row.inverse = kNone;
            }
            if (thread.all_mail) {
              if (thread.all_mail->message == mi) thread.all_mail->message = kNone;
              if (thread.all_mail->inverse == mi) thread.all_mail->inverse = kNone;
            }
            // Set before the refresh, so the message counts neither for the folder set nor for the
            // rows.
            m.gone = true;
            m.folders.clear();
            model_refresh(m.thread);
            const bool empty = std::none_of(messages.begin(), messages.end(),
                                            [&](const ModelMessage& other) { return other.thread == m.thread && !other.gone; });
            if (empty) {
              thread.gone = true;
            } else {
              // Needed besides the refresh, which recomputes the flags only if the folder set
              // changed; deleting one of two messages with equal folders would otherwise leave
              // them stale.
              model_flags(m.thread);
            }
          }
        } else if (op < 86) {
          // A new action record on a thread.
          const int ti = alive[pick(alive.size())];
          static const std::vector<std::string> kinds = {"action_archive", "action_trash", "action_mark_as_spam",
                                                         "action_delete", "action_label"};
          ModelAction a;
          a.type = kinds[pick(kinds.size())];
          for (int f = 0; f < static_cast<int>(folders.size()); ++f)
            if (chance(15)) a.removes.insert(f);
          a.entity = VLMAction::create(t);
          a.entity.set_action_type(a.type);
          for (int f : a.removes) a.entity.add_to_action_folders_remove(folders[f]);
          a.entity.set_action_is_retryable(1);
          // Set when there are folders to remove, or for delete and trash. A spam or label action
          // without folders keeps 0 and hides nothing.
          a.entity.set_action_temp_remove_folder(
              (!a.removes.empty() || a.type == "action_delete" || a.type == "action_trash") ? 1 : 0);
          a.pending = a.entity.action_temp_remove_folder() > 0;
          a.entity.add_to_action_threads(threads[ti].entity);
          actions.push_back(a);
          threads[ti].actions.push_back(static_cast<int>(actions.size()) - 1);
          // The model needs no step of its own here: model_hidden works the marks out from the
          // actions at each check.
          VLMSortThreadUtility::apply_pending_actions(threads[ti].entity);
        } else if (!actions.empty()) {
          // An action moves on: a failed attempt, done, canceled or set not to run.
          const int ai = pick(actions.size());
          ModelAction& a = actions[ai];
          // The handle's setters can be called through a const reference, and a.entity sees the
          // changes because both names refer to the same object.
          const VLMAction& e = a.entity;
          switch (pick(4)) {
            case 0:
              e.set_action_run_state(raw_value(vlm_action_run_state::failed));
              // Each failure adds one try, so an action picked here five times as failed stops
              // hiding rows.
              e.set_action_retry(static_cast<std::int16_t>(e.action_retry() + 1));
              break;
            case 1: e.set_action_run_state(raw_value(vlm_action_run_state::done)); break;
            case 2: e.set_action_run_state(raw_value(vlm_action_run_state::canceled)); break;
            default: e.set_action_no_run(1); break;
          }
          // Worked out afresh from the entity, because an action that was done can be picked again
          // and set to failed, which makes it pending once more if it has tries left.
          a.pending = e.action_no_run() != 1 && e.action_run_state() != 3 && e.action_run_state() != 5 &&
                      e.action_retry() < 5 && e.action_temp_remove_folder() > 0;
          // Deleted threads are skipped, since their entities are no longer in the store.
          for (int ti : live_threads())
            if (std::count(threads[ti].actions.begin(), threads[ti].actions.end(), ai)) {
              VLMSortThreadUtility::sort_thread(threads[ti].entity, t);
              model_sort(ti);
            }
        }
        // All live threads are checked, not just the one that was changed, so an effect on a
        // neighbouring thread is noticed at the step that caused it.
        for (int ti : live_threads()) check(ti);
        if (::testing::Test::HasFailure()) {
          ADD_FAILURE() << "stopped at step " << step;
          // Leaves only the lambda; the check after perform_sync ends the test. Once the store and
          // the model differ, further steps would only repeat the failure.
          return;
        }
      }
    });
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
