// A store of many messages, for the benchmarks and the tests that need a big one: one Gmail
// account with its Inbox and All Mail, and messages written through the entity classes as
// synchronisation writes them, each with its thread, two addresses, two folder links and a sort
// row, in transactions of `batch`.
#pragma once

#include "Platform/Data/Stack.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace nova::test {

using nova::data::Date;
using nova::data::ObjectId;
using nova::data::Stack;
using nova::data::Transaction;
using nova::data::date_from_stored;

// What one message carries: texts of typical length.
struct MessageText {
  std::string gmail_id, subject, snippet, from_mail, from_name, to_mail, to_name;
  // The same number that gmail_id holds as sixteen hex digits.
  std::uint64_t numeric_id;
};

inline MessageText message_text(int i) {
  char hex[17];
  // The step of 7919 gives each i an id of its own: message 1 gets 18c0000000001eef, as 7919 is
  // 0x1eef. The buffer holds the sixteen digits and the terminating zero.
  const std::uint64_t id = 0x18c0000000000000ULL + static_cast<std::uint64_t>(i) * 7919;
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(id));
  MessageText m;
  m.gmail_id = hex;
  m.numeric_id = id;
  m.subject = "Quarterly report " + std::to_string(i) + ": numbers and plans";
  m.snippet = "Hello team, please find the figures for this quarter attached; the summary follows below " +
              std::to_string(i);
  // Senders repeat after 5000 messages and recipients after 3000, so message 5000 comes from
  // sender0 but goes to rcpt2000. The same pair returns only after 15000 messages.
  m.from_mail = "sender" + std::to_string(i % 5000) + "@example.com";
  m.from_name = "Sender " + std::to_string(i % 5000);
  m.to_mail = "rcpt" + std::to_string(i % 3000) + "@example.org";
  m.to_name = "Recipient " + std::to_string(i % 3000);
  return m;
}

// Dates rise by a fixed step with i, so a higher number is a later message, and no two messages
// share a date.
inline Date message_date(int i) { return date_from_stored(1'600'000'000'000'000LL + static_cast<std::int64_t>(i) * 60'000'000LL); }

// Keeps object ids, not entities: an entity belongs to the transaction it was made in, and each
// later batch looks the three up again by id.
struct Store {
  std::shared_ptr<Stack> stack;
  ObjectId account, inbox, all_mail;
};

// The account and its two folders, made in the stack.
inline Store make_fixture_account(std::shared_ptr<Stack> stack) {
  Store s;
  s.stack = std::move(stack);
  // The block fills `s` by reference, so it has to be over before `s` is returned; hence the
  // synchronous call.
  s.stack->perform_sync([&](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    account.set_mail("me@example.com");
    account.set_accountType(raw_value(account_type::gmail));
    account.set_accountState(raw_value(account_state::enabled));
    VLMFolder inbox = VLMFolder::create(t);
    inbox.set_folderType(raw_value(folder_type::inbox));
    inbox.set_account(account);
    VLMFolder all = VLMFolder::create(t);
    all.set_folderType(raw_value(folder_type::all_mail));
    all.set_account(account);
    s.account = account.object_id();
    s.inbox = inbox.object_id();
    s.all_mail = all.object_id();
  });
  return s;
}

// Messages first … first + batch - 1 in one transaction.
inline void insert_with_engine(Store& s, int first, int batch) {
  // A caller moves `first` on by `batch` between calls: 0 and 500 write messages 0 to 499, and the
  // next call starts at 500. Nothing looks for existing rows, so repeating a range creates its
  // messages again with the same ids.
  s.stack->perform_sync([&](Transaction& t) {
    VLMAccount account(t.object(s.account));
    VLMFolder inbox(t.object(s.inbox));
    VLMFolder all(t.object(s.all_mail));
    for (int i = first; i < first + batch; ++i) {
      const MessageText text = message_text(i);
      const Date date = message_date(i);
      // Each message starts a thread of its own, which takes over the message's id and date.
      VLMThread thread = VLMThread::create(t);
      thread.set_gmailThreadId(text.gmail_id);
      thread.set_threadId(text.numeric_id);
      thread.set_date(date);
      thread.set_internal_date(date);
      thread.set_account(account);

      VLMAddress from = VLMAddress::create(t);
      from.set_mail(text.from_mail);
      from.set_fullName(text.from_name);
      from.set_uniqueAddressId(text.from_mail + "_" + text.from_name);
      VLMAddress to = VLMAddress::create(t);
      to.set_mail(text.to_mail);
      to.set_fullName(text.to_name);
      to.set_uniqueAddressId(text.to_mail + "_" + text.to_name);

      VLMMessage message = VLMMessage::create(t);
      message.set_gmailMessageId(text.gmail_id);
      message.set_gmailId(text.numeric_id);
      message.set_gmailThreadId(text.gmail_id);
      message.set_threadId(text.numeric_id);
      message.set_historyId(1'000'000 + static_cast<std::uint64_t>(i));
      message.set_subject(text.subject);
      message.set_snippet(text.snippet);
      message.set_date(date);
      message.set_internal_date(date);
      // Sizes run from 4096 to 5095 and then start over.
      message.set_size(4096 + i % 1000);
      message.set_unread(1);
      message.set_messageType(1);
      message.set_account(account);
      message.set_thread(thread);
      message.set_from(from);
      message.add_to_to(to);
      message.add_to_folders(inbox);
      message.add_to_folders(all);

      // Only the inbox gets a sort row, though the message is linked to All Mail as well. With one
      // message in the thread, the row's message and inverse message are the same, and so are its
      // dates.
      VLMThreadSort row = VLMThreadSort::create(t);
      row.set_folder(inbox);
      row.set_thread(thread);
      row.set_message(message);
      row.set_inverse_message(message);
      row.set_date(date);
      row.set_internal_date(date);
      row.set_inverse_date(date);
      // The day is one constant for all rows and does not follow `date`; rows are told apart by
      // their dates.
      row.set_day(20200913);
      row.set_inverse_day(20200913);
    }
  });
}

}  // namespace nova::test
