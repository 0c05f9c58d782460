// A store as the default data stack with one Gmail account and its folders, a scratch vCard
// folder named by a user-defaults file of the test's own, and builders of cards, addresses and
// messages.
#pragma once

#include "Contacts/Records/VLMContactList.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Platform/System/AddressBook/AddressBook.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Shadows/VLMShadowRef.h"
#include "Store/Threads/ThreadFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

// The values of one contact row that the tests compare.
struct ContactRow {
  std::string mail, first_name, last_name, full_name, identifier, provider, key;
  int address_type = 0;
  int rank = 0;

  static ContactRow of(const VLMContact& c) {
    return {c.mail().value_or(""),       c.firstName().value_or(""), c.lastName().value_or(""),
            c.fullName().value_or(""),   c.identifier().value_or(""), c.provider().value_or(""),
            c.uniqueContactId().value_or(""), c.addressType(),        c.rank()};
  }
  auto tied() const { return std::tie(mail, first_name, last_name, full_name, identifier, provider, key, address_type, rank); }
  friend bool operator==(const ContactRow& a, const ContactRow& b) { return a.tied() == b.tied(); }
  friend std::ostream& operator<<(std::ostream& out, const ContactRow& r) {
    return out << "{" << r.mail << ", " << r.first_name << ", " << r.last_name << ", " << r.full_name << ", "
               << r.identifier << ", " << r.provider << ", " << r.key << ", " << r.address_type << ", " << r.rank << "}";
  }
};

class ContactsFixture : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    nova::data::Stack::set_default_stack(stack);
    defaults.set_string(nova::address_book_folder_key, cards.string());
    std::filesystem::create_directories(cards);
    stack->perform_sync([&](Transaction& t) {
      Mailbox box = Mailbox::make(t);
      box_refs = {VLMShadowRef<VLMBase>(box.account), VLMShadowRef<VLMBase>(box[folder_type::inbox]),
                  VLMShadowRef<VLMBase>(box[folder_type::sent])};
    });
  }
  void TearDown() override {
    stack->drain();
    nova::data::Stack::set_default_stack(nullptr);
  }

  template <class Op>
  Op& run(const std::shared_ptr<Op>& op) {
    queue.add_operation(op);
    op->wait_until_finished();
    return *op;
  }

  // A card file in the vCard folder with the given content lines between BEGIN and END.
  void write_card(const std::string& file, std::initializer_list<std::string> lines) {
    std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    nova::test::write_file(cards / file, text + "END:VCARD\r\n");
  }

  // Every contact row, by key.
  std::vector<ContactRow> rows() {
    return stack->perform_read([](Transaction& t) {
      std::vector<ContactRow> all;
      for (const VLMContact& c : VLMContact::fetch(t, VLMContact::request().order_by("uniqueContactId", true)))
        all.push_back(ContactRow::of(c));
      return all;
    });
  }

  // Runs `body` in a write transaction with the test's mailbox.
  template <class F>
  auto in_store(F&& body) {
    return stack->perform_sync([&](Transaction& t) {
      Mailbox current;
      current.account = VLMAccount::cast(t.object(box_refs[0].id()));
      current.system[folder_type::inbox] = VLMFolder::cast(t.object(box_refs[1].id()));
      current.system[folder_type::sent] = VLMFolder::cast(t.object(box_refs[2].id()));
      return body(t, current);
    });
  }

  static VLMAddress address(Transaction& t, const std::string& mail, const std::string& name = "") {
    VLMAddress a = VLMAddress::create(t);
    a.set_mail(mail);
    if (!name.empty()) a.set_fullName(name);
    return a;
  }

  // A message of a new thread (with Gmail identities, so that shadows can be taken).
  static VLMMessage message(Transaction& t, const Mailbox& mailbox, const VLMAddress& from, int opened = 0) {
    VLMThread thread = mailbox.thread(t);
    thread.set_gmailThreadId("thread-" + thread.zguid());
    VLMMessage m = mailbox.message(t, thread, 100, {mailbox[folder_type::inbox]});
    m.set_gmailMessageId("message-" + m.zguid());
    if (from) m.set_from(from);
    m.set_opened(static_cast<std::int16_t>(opened));
    return m;
  }

  static std::vector<ContactRow> rows_of(const std::vector<VLMContact>& contacts) {
    std::vector<ContactRow> list;
    for (const VLMContact& c : contacts) list.push_back(ContactRow::of(c));
    return list;
  }

  nova::UserDefaults defaults{folder.path() / "user-defaults.ini"};
  std::filesystem::path cards = folder.path() / "contacts";
  nova::OperationQueue queue{"contacts-test", 1};
  std::vector<VLMShadowRef<VLMBase>> box_refs;  // the account, its Inbox and its Sent folder
};
