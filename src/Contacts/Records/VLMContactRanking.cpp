/*
 * Turns a mail event into rank changes: rank_message decides whether the event counts and whose
 * addresses it concerns, and update_rank finds or creates their contacts and adds the amount.
 */
#include "Contacts/Records/VLMContactUtility.h"

namespace {

void append(std::vector<VLMAddress>& list, const std::vector<VLMAddress>& members) {
  list.insert(list.end(), members.begin(), members.end());
}

}  // namespace

std::vector<VLMContact> VLMContactUtility::rank_message(const VLMMessage& message, contact_rank rank,
                                                        nova::data::Transaction& transaction) {
  std::vector<VLMAddress> addresses;
  switch (rank) {
    case contact_rank::rank_trash:
      if (message.opened() > 0) return {};
      break;
    case contact_rank::rank_open:
      // Counts of 0 and 1 pass; from 2 on, opening the message no longer raises the sender.
      if (message.opened() >= 2) return {};
      break;
    case contact_rank::rank_star:
      break;
    case contact_rank::rank_sent:
      append(addresses, message.to());
      append(addresses, message.cc());
      append(addresses, message.bcc());
      append(addresses, message.replyTo());
      break;
  }
  if (rank != contact_rank::rank_sent) {
    // Without a sender the list stays empty, so no contact changes and the thread's date is left
    // alone.
    if (VLMAddress sender = message.from()) addresses.push_back(sender);
  }

  std::vector<VLMContact> changed = update_rank(addresses, rank, transaction);
  if (!changed.empty()) {
    if (VLMThread thread = message.thread()) thread.set_last_change_date(transaction.now());
  }
  return changed;
}

// Works in two passes, first collecting the contacts and then adding the amount. A contact reached
// twice is listed twice and gains twice: an address in both To and Cc of a sent message takes a
// contact from 0 to 20.
std::vector<VLMContact> VLMContactUtility::update_rank(const std::vector<VLMAddress>& addresses, contact_rank rank,
                                                       nova::data::Transaction& transaction) {
  const auto delta = static_cast<std::int32_t>(rank);
  // A trashed message only lowers contacts that exist already; it does not create one for an
  // unknown sender.
  const bool create = rank != contact_rank::rank_trash;
  std::vector<VLMContact> reached;
  for (const VLMAddress& address : addresses) {
    const std::optional<std::string> mail = address.mail();
    if (!mail) continue;
    // Rows are kept per mail and name, so one mail can give several contacts, and each of them
    // gets the amount.
    std::vector<VLMContact> found = contacts_with_mail(*mail, transaction);
    if (found.empty() && create) {
      VLMContact made = insert_contacts(*mail, address.fullName().value_or(""), "", "", "App",
                                        static_cast<std::int16_t>(contact_address_type::app), "", false, transaction);
      // A mail without "@" creates no row, and the null contact must not reach the second pass.
      if (made) found.push_back(made);
    }
    reached.insert(reached.end(), found.begin(), found.end());
  }
  for (const VLMContact& contact : reached) contact.set_rank(contact.rank() + delta);
  return reached;
}
