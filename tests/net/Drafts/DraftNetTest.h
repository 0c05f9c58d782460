// The draft actions of Alice's local drafts run end to end on an action manager of its own
// against google-fake: local drafts made as the composer leaves them, the draft commands, what
// the store holds afterwards and the fake's drafts; the Drafts refreshes asked for are recorded.
#pragma once

#include "Actions/ActionNetTest.h"
#include "Drafts/Operations/VLMDraftOperationsInstall.h"
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Platform/Google/Base64Url.h"
#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <mutex>

namespace nova::test {

class DraftNetTest : public ActionNetTest {
 protected:
  using ObjectId = nova::data::ObjectId;

  // What the store holds of a local draft.
  struct Stored {
    std::string gmail_message_id, gmail_thread_id, draft_id, html;
    int online = -1, deleted = -1, editing = -1;
    bool in_drafts = false, exists = false;
  };

  void SetUp() override {
    ActionNetTest::SetUp();
    vlm_install_draft_operations();
    VLMActionFolderRefreshTarget::install(target);
    client().control("DELETE", "/_fake/requests");  // the folder listing of the set-up
  }
  void TearDown() override {
    VLMActionFolderRefreshTarget::install(nullptr);
    ActionNetTest::TearDown();
  }

  // A local draft of Alice's in her Drafts folder, as a composer's save leaves it: To Bob, a
  // subject, an HTML body, a new Message-ID. It answers (or forwards) the stored message whose
  // Gmail id is `source`; a reply lies in that message's thread, anything else in a new local
  // thread, as the making of drafts leaves them.
  ObjectId make_draft(composer_type type = composer_type::new_message, const std::string& source = "",
                      const std::function<void(Transaction&, VLMLocalMessage&)>& more = nullptr) {
    static int serial = 0;
    const std::string n = std::to_string(++serial);
    return stack().perform_sync([&](Transaction& t) {
      const VLMAccount alice = account->account.in(t);
      VLMLocalMessage local = VLMLocalMessage::create(t);
      local.set_local_draft(1);
      local.set_local_editing_draft(1);
      local.set_sender(alice);
      local.set_account(alice);
      local.set_composerType(raw_value(type));
      local.set_gmailMessageId("placeholder-" + n);
      local.set_subject("Draft " + n);
      local.set_html("<p>Words of draft " + n + ".</p>");
      local.set_text("Words of draft " + n + ".");
      local.set_from(VLMAddressUtility::get_address(alice_mail, "Alice", t));
      local.add_to_to(VLMAddressUtility::get_address("bob@example.com", "Bob", t));
      VLMMessageId record = VLMMessageId::create(t);
      record.set_messageId("draft-" + n + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "@example.org");
      local.set_messageId(record);
      VLMThread thread;
      for (const VLMMessage& m : VLMMessage::fetch(t, VLMMessage::request()))
        if (!source.empty() && m.gmailMessageId().value_or("") == source) {
          local.set_replyMessage(m);
          if (type == composer_type::reply || type == composer_type::reply_all) thread = m.thread();
        }
      if (!thread) {
        thread = VLMThread::create(t);
        thread.set_account(alice);
        thread.set_gmailThreadId("LOCAL_GMAIL_THREAD_ID_" + n);
      }
      local.set_thread(thread);
      local.set_folders({folder(t, "DRAFT")});
      if (more) more(t, local);
      VLMThreadUtility::refresh_thread(thread, t);
      return local.object_id();
    });
  }

  // The request of a draft command for the draft, from the Drafts folder.
  std::shared_ptr<VLMRunActionInfo> draft_request(vlm_action_type type, ObjectId draft, std::int16_t delete_local = 0) {
    return stack().perform_read([&](Transaction& t) {
      auto request = std::make_shared<VLMRunActionInfo>(VLMShadowRef<VLMFolder>(folder(t, "DRAFT")));
      request->action_type = type;
      request->draft_info = VLMLocalMessageInfo::make(VLMLocalMessage(t.object(draft)));
      request->draft_info->delete_local = delete_local;
      return request;
    });
  }
  std::optional<VLMError> draft_command(vlm_action_type type, ObjectId draft, std::int16_t delete_local = 0) {
    return run_request(draft_request(type, draft, delete_local));
  }

  Stored stored(ObjectId draft) {
    return stack().perform_read([&](Transaction& t) {
      Stored s;
      const VLMLocalMessage local = VLMLocalMessage::cast(t.object(draft));
      if (!local) return s;
      s.exists = true;
      s.gmail_message_id = local.gmailMessageId().value_or("");
      s.gmail_thread_id = local.gmailThreadId().value_or("");
      s.draft_id = local.draft_gmailMessageId().value_or("");
      s.html = local.html().value_or("");
      s.online = local.draft_is_online();
      s.deleted = local.local_deleted_draft();
      s.editing = local.local_editing_draft();
      for (const VLMFolder& f : local.folders()) s.in_drafts |= f.gmailLabelId().value_or("") == "DRAFT";
      return s;
    });
  }
  std::string message_id_of(ObjectId draft) {
    return stack().perform_read(
        [&](Transaction& t) { return VLMLocalMessage(t.object(draft)).messageId().messageId().value_or(""); });
  }
  // The fake's drafts whose Message-ID is the draft's.
  nlohmann::json fake_drafts(ObjectId draft) {
    return ok(gmail + "/drafts?q=" + url_encode("rfc822msgid:" + message_id_of(draft))).value("drafts", nlohmann::json::array());
  }
  // action_is_retryable of the newest record.
  int retryable() {
    return stack().perform_read([](Transaction& t) {
      const auto records = VLMAction::fetch(t, VLMAction::request());
      return records.empty() ? -1 : static_cast<int>(records.back().action_is_retryable());
    });
  }
  ObjectId drafts_folder_id() {
    return stack().perform_read([&](Transaction& t) { return folder(t, "DRAFT").object_id(); });
  }

  std::shared_ptr<RecordingRefreshTarget> target = std::make_shared<RecordingRefreshTarget>();
};

}  // namespace nova::test
