/*
 * Works out the address lists of a reply or reply-all from its source message. fill_recipients
 * picks the lists by composer type, and each list is gathered in a RecipientMap built with the
 * mails that count as own. Own mails are matched in lower case, while entries are keyed by the
 * mail as stored, so two spellings of one foreign address both stay.
 */
#include "Drafts/Create/VLMDraftRecipients.h"

#include "Drafts/Create/VLMDraftUtility.h"
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Messages/VLMMessageUtility.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

namespace {

std::string recipient_lower_mail(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Addresses keyed by their mail as stored, so that each exact mail occurs once.
class RecipientMap {
 public:
  // The mails must already be in lower case, since is_own lowers only the address it is asked
  // about.
  explicit RecipientMap(std::set<std::string> own) : own_(std::move(own)) {}

  bool is_own(const VLMAddress& address) const {
    const auto mail = address.mail();
    return mail && own_.count(recipient_lower_mail(*mail)) > 0;
  }
  bool holds(const VLMAddress& address) const {
    const auto mail = address.mail();
    return mail && by_mail_.count(*mail) > 0;
  }
  // Own addresses are not tested here, which lets reply_to_recipients put in the From as a last
  // resort.
  void add(const VLMAddress& address) {
    if (const auto mail = address.mail()) by_mail_[*mail] = address;
  }
  void add_not_own(const std::vector<VLMAddress>& addresses) {
    for (const VLMAddress& address : addresses)
      if (address.mail() && !is_own(address)) add(address);
  }
  bool empty() const { return by_mail_.empty(); }
  std::vector<VLMAddress> values() const {
    std::vector<VLMAddress> out;
    for (const auto& [mail, address] : by_mail_) out.push_back(address);
    return out;
  }

 private:
  std::set<std::string> own_;
  std::map<std::string, VLMAddress> by_mail_;
};

// The user's own addresses for a message from this sender: every address of the account it is
// sent for (its mail and all its aliases'), the sender's own among them, whether the sender is
// that account or one of its aliases.
std::set<std::string> own_mails(const VLMAccount& sender) {
  std::set<std::string> own = VLMAccountUtility::account_mails(VLMDraftUtility::owning_account(sender));
  own.merge(VLMAccountUtility::account_mails(sender));
  return own;
}

}  // namespace

namespace VLMDraftRecipientUtility {

VLMFilledRecipients fill_recipients(composer_type type, const VLMAccount& sender, const VLMMessage& source,
                                    nova::data::Transaction& transaction) {
  VLMFilledRecipients filled;
  if (const auto mail = sender.mail()) {
    if (VLMAddress from = VLMAddressUtility::get_address(*mail, sender.name().value_or(""), transaction))
      filled.from = from;
  }
  // The From is filled before this test, so a message without a source still gets its sender
  // address.
  if (!source) return filled;
  if (type == composer_type::reply) {
    filled.to = reply_to_recipients(type, sender, source, transaction);
  } else if (type == composer_type::reply_all) {
    filled.to = reply_to_recipients(type, sender, source, transaction);
    filled.cc = reply_all_cc_recipients(type, sender, source, transaction);
    filled.bcc = reply_all_bcc_recipients(source, transaction);
  }
  return filled;
}

std::vector<VLMAddress> reply_to_recipients(composer_type type, const VLMAccount& sender, const VLMMessage& source,
                                            nova::data::Transaction& /*transaction*/) {
  RecipientMap map(own_mails(sender));
  const std::vector<VLMAddress> reply_to = source.replyTo();
  if (!reply_to.empty()) {
    const VLMAddress& chosen = reply_to.front();
    if (chosen.mail() && !map.is_own(chosen)) {
      map.add(chosen);
      // A plain reply goes to the Reply-To alone; a reply-all goes on to add the To and From.
      if (type == composer_type::reply) return map.values();
    }
  }
  // Replying to one's own mail in Sent writes to its recipients again: from me to ann gives ann,
  // as the own From is then skipped.
  if (type == composer_type::reply_all || VLMMessageUtility::folder_of_type(source, folder_type::sent))
    map.add_not_own(source.to());
  if (const VLMAddress from = source.from(); from && from.mail() && !map.holds(from) && !map.is_own(from))
    map.add(from);
  // A mail from oneself to oneself leaves the map empty, so the own From is used rather than no
  // recipient.
  if (map.empty()) {
    if (const VLMAddress from = source.from(); from && from.mail()) map.add(from);
  }
  return map.values();
}

std::vector<VLMAddress> reply_all_cc_recipients(composer_type /*type*/, const VLMAccount& sender,
                                                const VLMMessage& source, nova::data::Transaction& /*transaction*/) {
  RecipientMap map(own_mails(sender));
  map.add_not_own(source.cc());
  return map.values();
}

std::vector<VLMAddress> reply_all_bcc_recipients(const VLMMessage& source, nova::data::Transaction& /*transaction*/) {
  // With no own mails is_own is false for every address, so add_not_own takes each one that has a
  // mail.
  RecipientMap map({});
  map.add_not_own(source.bcc());
  return map.values();
}

}  // namespace VLMDraftRecipientUtility
