// A fresh store (the data operations' default stack) with its files folder, alice's account
// with a folder for every label of the google-fake test mailbox, the Gmail answers of
// tests/fixtures/gmail, and a recorder of the new-mail sink.
#pragma once

#include "Formats/support/FormatsFixture.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Sync/Gmail/VLMGmailJson.h"
#include "Sync/Messages/VLMMessageUtility.h"
#include "Sync/Messages/VLMNewMailSink.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using nova::data::Transaction;

// Tests open their own transactions on the inherited stack and reach the stored objects through
// alice() and folder(), which look them up again in the transaction they are given.
class VLMSyncFixture : public VLMFormatsFixture {
 protected:
  void SetUp() override {
    // The base goes first, because the stack used on the next line comes from it.
    VLMFormatsFixture::SetUp();
    nova::data::Stack::set_default_stack(stack);
    // The sink captures this, so TearDown has to remove it before the fixture goes away. The lock
    // allows a notice to be posted from another thread while the test takes the list.
    VLMNewMailSink::install([this](const VLMNewMailNotice& notice) {
      std::lock_guard lock(notices_mutex);
      notices.push_back(notice);
    });
    stack->perform_sync([&](Transaction& t) {
      VLMAccount alice = VLMAccount::create(t);
      alice.set_mail(std::string("alice@example.org"));
      alice.set_accountType(raw_value(account_type::gmail));
      alice.set_accountState(raw_value(account_state::enabled));
      alice.set_pushState(raw_value(push_condition::p_add));
      for (const auto& [label, type, path] : labels()) {
        VLMFolder folder = VLMFolder::create(t);
        folder.set_gmailLabelId(label);
        folder.set_folderType(raw_value(type));
        folder.set_path(path);
        // The name is the full path as well: Label_2 is named "Work/Clients", not "Clients".
        folder.set_name(path);
        folder.set_account(alice);
      }
      // The id is kept rather than the object, which belongs to this transaction; alice() turns it
      // back into an account in a later one.
      account_id = alice.object_id();
    });
  }
  void TearDown() override {
    // Undone in reverse: first the sink, then the default stack, and last the base that provided
    // the stack.
    VLMNewMailSink::install(nullptr);
    nova::data::Stack::set_default_stack(nullptr);
    VLMFormatsFixture::TearDown();
  }

  struct Label {
    std::string id;
    folder_type type;
    std::string path;
  };
  // Built-in labels use the same text as id and path. The three generic ones differ, so a mix-up
  // of id and path shows up with them: Label_1 has the path "Work".
  static std::vector<Label> labels() {
    return {{"INBOX", folder_type::inbox, "INBOX"},
            {"STARRED", folder_type::starred, "STARRED"},
            {"SENT", folder_type::sent, "SENT"},
            {"DRAFT", folder_type::draft, "DRAFT"},
            {"SPAM", folder_type::spam, "SPAM"},
            {"TRASH", folder_type::trash, "TRASH"},
            {"UNREAD", folder_type::unread, "UNREAD"},
            {"IMPORTANT", folder_type::important, "IMPORTANT"},
            {"CATEGORY_PERSONAL", folder_type::personal, "CATEGORY_PERSONAL"},
            {"CATEGORY_PROMOTIONS", folder_type::promotions, "CATEGORY_PROMOTIONS"},
            {"Label_1", folder_type::generic, "Work"},
            {"Label_2", folder_type::generic, "Work/Clients"},
            {"Label_3", folder_type::generic, "Receipts"},
            {"ALL MAIL", folder_type::all_mail, "ALL MAIL"}};
  }

  VLMAccount alice(Transaction& t) const { return VLMAccount(t.object(account_id)); }
  // Searches by label id, not by path: "Label_1" finds the folder "Work", while "Work" finds
  // nothing and gives an empty VLMFolder.
  VLMFolder folder(Transaction& t, const std::string& label) const {
    for (const VLMFolder& f : alice(t).folders())
      if (f.gmailLabelId() == label) return f;
    return {};
  }
  // The label ids of a message's folders, sorted.
  static std::vector<std::string> label_ids(const VLMMessage& message) {
    std::vector<std::string> ids;
    // A folder without a label id counts as an empty string, which sorts to the front. Sorting
    // makes comparisons independent of the order in which the store returns the folders.
    for (const VLMFolder& f : message.folders()) ids.push_back(f.gmailLabelId().value_or(""));
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  // An answer of tests/fixtures/gmail.
  static std::string fixture_text(const std::string& name) {
    return nova::test::read_file(nova::test::fixtures_dir() / "gmail" / name);
  }
  static VLMGmailMessage fixture(const std::string& name) { return vlm_gmail_json::message_from_json(fixture_text(name)); }

  // The payload's header of that name (set, or added at the end), or removed with no value.
  static void set_header(VLMGmailMessage& message, const std::string& name, std::optional<std::string> value) {
    // The message must have a payload, as it is dereferenced without a check.
    auto& headers = message.payload->headers;
    // The comparison is exact and stops at the first match: setting "subject" beside an existing
    // "Subject" adds a second header, and a later duplicate keeps its value.
    auto found = std::find_if(headers.begin(), headers.end(), [&](const auto& h) { return h.name == name; });
    if (!value) {
      if (found != headers.end()) headers.erase(found);
    } else if (found != headers.end()) {
      found->value = *value;
    } else {
      headers.push_back({name, *value});
    }
  }

  VLMMessage create(Transaction& t, const VLMGmailMessage& message, const std::optional<VLMSearchInfo>& search = {}) {
    return VLMMessageUtility::create_message(message, alice(t), search, t);
  }

  template <class Entity>
  std::size_t count(Transaction& t) {
    return t.count(Entity::request());
  }

  // Hands over the notices and leaves the list empty in one locked step, so a second call returns
  // just what arrived since the first.
  std::vector<VLMNewMailNotice> taken_notices() {
    std::lock_guard lock(notices_mutex);
    return std::exchange(notices, {});
  }

  nova::data::ObjectId account_id;
  std::mutex notices_mutex;
  std::vector<VLMNewMailNotice> notices;
};
