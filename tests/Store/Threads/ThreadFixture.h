// A store with one Gmail account and its system folders, and helpers that build messages in a
// thread inside one transaction.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/StoreFixture.h"
#include "Store/Threads/VLMSortThreadUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

using nova::data::Transaction;

// Stored dates count microseconds from 1970, so at(100) is the stored value 100'000'000.
inline nova::data::Date at(std::int64_t seconds) {
  return nova::data::date_from_stored(seconds * 1'000'000);
}

// Handles to one account and its folders, made and used within a single transaction.
struct Mailbox {
  VLMAccount account;
  std::map<folder_type, VLMFolder> system;
  VLMFolder label;
  VLMFolder label2;

  // Throws std::out_of_range for a type that is not in the map: generic, since the two labels are
  // separate members, and all_mail when the mailbox was made without it.
  VLMFolder operator[](folder_type type) const { return system.at(type); }

  static VLMFolder make_folder(Transaction& t, const VLMAccount& account, folder_type type, const std::string& name) {
    VLMFolder folder = VLMFolder::create(t);
    folder.set_folderType(raw_value(type));
    folder.set_name(name);
    folder.set_path(name);
    folder.set_account(account);
    return folder;
  }

  static Mailbox make(Transaction& t, bool with_all_mail = true) {
    Mailbox box;
    box.account = VLMAccount::create(t);
    box.account.set_accountType(raw_value(account_type::gmail));
    box.account.set_mail(std::string("me@example.com"));
    for (auto [type, name] : std::vector<std::pair<folder_type, std::string>>{
             {folder_type::inbox, "INBOX"}, {folder_type::starred, "STARRED"}, {folder_type::draft, "DRAFT"},
             {folder_type::spam, "SPAM"}, {folder_type::trash, "TRASH"}, {folder_type::unread, "UNREAD"},
             {folder_type::sent, "SENT"}}) {
      box.system[type] = make_folder(t, box.account, type, name);
    }
    if (with_all_mail) box.system[folder_type::all_mail] = make_folder(t, box.account, folder_type::all_mail, "ALL");
    // Two folders share the type generic, and the map holds one folder per type, so they are kept
    // as members.
    box.label = make_folder(t, box.account, folder_type::generic, "Work");
    box.label2 = make_folder(t, box.account, folder_type::generic, "Home");
    return box;
  }

  VLMThread thread(Transaction& t) const {
    VLMThread thread = VLMThread::create(t);
    thread.set_account(account);
    return thread;
  }

  // A message of the thread at `seconds`, in the folders (the thread refresh is not run).
  VLMMessage message(Transaction& t, const VLMThread& thread, std::int64_t seconds, std::vector<VLMFolder> folders,
                     bool local = false) const {
    // A local draft is created as a VLMLocalMessage and then wrapped as a VLMMessage, so both
    // kinds are returned as one type; tests cast back to reach the draft's own attributes.
    VLMMessage message = local ? VLMMessage(VLMLocalMessage::create(t).object()) : VLMMessage::create(t);
    message.set_account(account);
    message.set_date(at(seconds));
    // One second later than the date, so that a check can tell which of the two a row has copied.
    message.set_internal_date(at(seconds + 1));
    message.set_subject(std::string("message at ") + std::to_string(seconds));
    if (local) message.set_local_draft(1);
    message.set_folders(folders);
    message.set_thread(thread);
    return message;
  }
};

// The thread's row in the folder, or a null handle; fails the test when there are two.
inline VLMThreadSort row_of(const VLMThread& thread, const VLMFolder& folder) {
  // EXPECT_FALSE records a second row as a failure but does not stop the loop, so the last match
  // is returned. Callers test the handle for null to see that a row is absent.
  VLMThreadSort found;
  for (const VLMThreadSort& row : thread.sort_threads()) {
    if (!(row.folder() == folder)) continue;
    EXPECT_FALSE(found) << "two rows in one folder";
    found = row;
  }
  return found;
}
