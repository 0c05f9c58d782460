// A store of two Gmail accounts, Alice and Bob, each with its system folders and a label, the
// unified "All Accounts" account with its folders, and a list monitor on Alice's Inbox as the
// message list reads it. Helpers add threads whose messages sit in given folders.
//
// Alice has an Important folder, Bob has none (so a command from the unified Important folder
// has no share for Bob). Every entity carries what its shadow needs (Gmail ids, accounts).
#pragma once

#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/Monitors/MonitorRecorder.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Queries/VLMThreadSortQueryUtility.h"
#include "Store/Shadows/VLMShadowRef.h"
#include "Store/StoreFixture.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

class VLMTwoAccountsFixture : public VLMStoreFixture {
 protected:
  using Transaction = nova::data::Transaction;
  using ObjectId = nova::data::ObjectId;

  // One account as the tests name it.
  struct Box {
    std::string mail;
    ObjectId account;
    std::map<folder_type, ObjectId> folders;

    VLMAccount in(Transaction& t) const { return VLMAccount(t.object(account)); }
    VLMFolder folder(Transaction& t, folder_type type) const { return VLMFolder(t.object(folders.at(type))); }
  };

  void SetUp() override {
    VLMStoreFixture::SetUp();
    nova::data::Stack::set_default_stack(stack);
    stack->perform_sync([&](Transaction& t) {
      unified = make_account(t, "", account_type::all, 0,
                             {folder_type::inbox, folder_type::trash, folder_type::important, folder_type::starred,
                              folder_type::spam, folder_type::all_mail});
      const std::vector<folder_type> common = {folder_type::inbox, folder_type::starred, folder_type::sent,
                                               folder_type::draft,  folder_type::spam,    folder_type::trash,
                                               folder_type::unread, folder_type::all_mail, folder_type::generic};
      std::vector<folder_type> with_important = common;
      with_important.push_back(folder_type::important);
      alice = make_account(t, "alice@example.com", account_type::gmail, 1, with_important);
      bob = make_account(t, "bob@example.com", account_type::gmail, 2, common);
    });
    inbox_monitor = nova::data::ListMonitor::make(stack, inbox_request());
    inbox_monitor->add_observer(&inbox_recorder);
    inbox_shown = inbox_monitor->objects();
  }

  void TearDown() override {
    inbox_monitor.reset();
    nova::data::Stack::set_default_stack(nullptr);
  }

  // The message list's request of Alice's Inbox.
  nova::data::FetchRequest inbox_request() {
    return stack->perform_read([&](Transaction& t) {
      return VLMThreadSortQueryUtility::thread_list_clauses(std::nullopt, alice.in(t), alice.folder(t, folder_type::inbox))
          .request(VLMThreadSort::entity());
    });
  }

  // Delivers what the monitor has to tell (at least one change set) and applies it to
  // inbox_shown; answers the number of change sets.
  int deliver_inbox_changes() {
    const auto did_change = [&] {
      return std::any_of(inbox_recorder.events.begin(), inbox_recorder.events.end(),
                         [](const auto& e) { return e.kind == nova::data::test::MonitorEvent::did_change; });
    };
    EXPECT_TRUE(nova::run_main_until(did_change)) << "no change set delivered";
    nova::drain_main_queue();
    nova::data::test::apply_change_sets(inbox_recorder.events, inbox_shown);
    const int sets = static_cast<int>(std::count_if(inbox_recorder.events.begin(), inbox_recorder.events.end(),
                                                    [](const auto& e) {
                                                      return e.kind == nova::data::test::MonitorEvent::did_change;
                                                    }));
    inbox_recorder.events.clear();
    return sets;
  }

  // A new thread of the account with `count` messages in the folders of the given types (and
  // in Unread when `unread`), its flags and sort rows built.
  VLMThread add_thread(Transaction& t, const Box& box, std::vector<folder_type> types, bool unread = false,
                       int count = 1) {
    VLMThread thread = VLMThread::create(t);
    thread.set_account(box.in(t));
    thread.set_gmailThreadId("t" + std::to_string(++serial));
    if (unread) types.push_back(folder_type::unread);
    for (int i = 0; i < count; ++i) add_message(t, box, thread, types);
    return thread;
  }

  // A new message of the thread in the folders of the given types; `draft` makes it a local
  // draft (never uploaded unless `gmail_draft_id` is given).
  VLMMessage add_message(Transaction& t, const Box& box, const VLMThread& thread, const std::vector<folder_type>& types,
                         bool draft = false, const std::string& gmail_draft_id = "") {
    VLMMessage message;
    if (draft) {
      VLMLocalMessage local = VLMLocalMessage::create(t);
      local.set_sender(box.in(t));
      local.set_local_draft(1);
      if (!gmail_draft_id.empty()) local.set_draft_gmailMessageId(gmail_draft_id);
      message = local;
    } else {
      message = VLMMessage::create(t);
    }
    message.set_account(box.in(t));
    message.set_gmailMessageId("m" + std::to_string(++serial));
    message.set_date(t.now() + std::chrono::seconds(serial));
    message.set_internal_date(message.date());
    std::vector<VLMFolder> folders;
    for (folder_type type : types) folders.push_back(box.folder(t, type));
    message.set_folders(folders);
    message.set_thread(thread);
    VLMMessageUtility::flags_from_folders(message, true, t);
    return message;
  }

  template <class Entity>
  static std::vector<VLMShadowRef<Entity>> refs(const std::vector<Entity>& entities) {
    return std::vector<VLMShadowRef<Entity>>(entities.begin(), entities.end());
  }

  Box unified, alice, bob;
  std::shared_ptr<nova::data::ListMonitor> inbox_monitor;
  nova::data::test::MonitorRecorder inbox_recorder;
  std::vector<ObjectId> inbox_shown;

 private:
  Box make_account(Transaction& t, const std::string& mail, account_type type, int order,
                   const std::vector<folder_type>& types) {
    Box box;
    box.mail = mail;
    VLMAccount account = VLMAccount::create(t);
    account.set_accountType(raw_value(type));
    account.set_accountState(raw_value(account_state::enabled));
    account.set_order(static_cast<std::int16_t>(order));
    if (!mail.empty()) account.set_mail(mail);
    box.account = account.object_id();
    for (folder_type folder_kind : types) {
      VLMFolder folder = VLMFolder::create(t);
      folder.set_folderType(raw_value(folder_kind));
      // Label ids: "Label_1" for the label, "L" and the type for a system folder, "U" and the
      // type for a folder of the unified account.
      const std::string label = folder_kind == folder_type::generic
                                    ? "Label_1"
                                    : (type == account_type::all ? "U" : "L") + std::to_string(raw_value(folder_kind));
      folder.set_gmailLabelId(label);
      folder.set_path(label);
      folder.set_account(account);
      box.folders[folder_kind] = folder.object_id();
    }
    return box;
  }

  int serial = 0;
};
