// A store with one Gmail account (Ann) and its Inbox, as the default stack, and helpers that make
// local drafts, source messages and signatures in it.
#pragma once

#include "Platform/Dispatch/MainQueue.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/StoreFixture.h"

#include <functional>
#include <optional>
#include <string>

class VLMDraftsFixture : public VLMStoreFixture {
 protected:
  using Transaction = nova::data::Transaction;
  using ObjectId = nova::data::ObjectId;

  void SetUp() override {
    VLMStoreFixture::SetUp();
    nova::data::Stack::set_default_stack(stack);
    stack->perform_sync([&](Transaction& t) {
      VLMAccount ann = VLMAccount::create(t);
      ann.set_mail("ann@example.org");
      ann.set_name("Ann");
      ann.set_accountType(raw_value(account_type::gmail));
      account = ann.object_id();
      VLMFolder folder = VLMFolder::create(t);
      folder.set_folderType(raw_value(folder_type::inbox));
      folder.set_account(ann);
      inbox = folder.object_id();
    });
  }
  void TearDown() override {
    nova::drain_main_queue();
    nova::data::Stack::set_default_stack(nullptr);
  }

  VLMAccount ann(Transaction& t) const { return VLMAccount(t.object(account)); }

  // A local draft of Ann's with the stored style and type, changed further by `more`.
  ObjectId make_draft(std::int16_t style = 1, std::int16_t type = 1,
                      const std::function<void(Transaction&, VLMLocalMessage&)>& more = nullptr) {
    return stack->perform_sync([&](Transaction& t) {
      VLMLocalMessage draft = VLMLocalMessage::create(t);
      draft.set_local_draft(1);
      draft.set_sender(ann(t));
      draft.set_account(ann(t));
      draft.set_composerStyle(style);
      draft.set_composerType(type);
      if (more) more(t, draft);
      return draft.object_id();
    });
  }

  // A thread of Ann's holding the draft, in her Inbox when asked.
  static void put_in_thread(Transaction& t, VLMLocalMessage& draft, VLMFolder inbox_folder) {
    VLMThread thread = VLMThread::create(t);
    thread.set_account(draft.account());
    if (inbox_folder) thread.add_to_folders(inbox_folder);
    draft.set_thread(thread);
  }

  ObjectId account;
  ObjectId inbox;
};
