/*
 * Turns a seed folder into filled accounts: load_seed runs one Loader, which parses manifest.json,
 * builds an Account for each entry and fills its mailbox, contacts and calendar. Within an account
 * the labels come first, since messages refer to them, then the messages, then the drafts, which
 * can join threads the messages opened. The entry being read is kept in where_, so that errors can
 * name their place in the manifest. An ApiError or JSON error not handled nearer its source
 * becomes a SeedError in load_seed, and the first error ends the whole load.
 */
#include "seed/SeedLoader.h"

#include "core/Clock.h"
#include "core/Encoding.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>

namespace nova::google_fake {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// One Loader reads one folder. Its where_ and thread_keys_ belong to the account being loaded, so
// accounts are loaded one after another.
class Loader {
 public:
  explicit Loader(fs::path folder) : folder_(std::move(folder)) {}

  std::vector<std::unique_ptr<Account>> load() {
    const json manifest = read_manifest();
    // The contains test has to come first: operator[] on a const json must not be given a missing
    // key.
    if (!manifest.contains("accounts") || !manifest["accounts"].is_array())
      fail("manifest.json", "needs an \"accounts\" list");
    std::vector<std::unique_ptr<Account>> accounts;
    for (std::size_t i = 0; i < manifest["accounts"].size(); ++i) {
      where_ = "accounts[" + std::to_string(i) + "]";
      accounts.push_back(load_account(manifest["accounts"][i]));
      for (std::size_t j = 0; j + 1 < accounts.size(); ++j) {
        if (iequals(accounts[j]->profile.email, accounts.back()->profile.email)) fail(where_, "repeats an account");
      }
    }
    return accounts;
  }

 private:
  // Being noreturn, it can end a function that returns a value, as in internal_date, id_order and
  // label_id, without a return after it.
  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw SeedError((folder_ / "manifest.json").string() + ": " + where + ": " + what);
  }

  json read_manifest() const {
    std::ifstream in(folder_ / "manifest.json", std::ios::binary);
    if (!in) throw SeedError("cannot read " + (folder_ / "manifest.json").string());
    // With exceptions turned off, a syntax error yields a discarded value, which the next check
    // reports together with a top level that is not an object.
    json manifest = json::parse(in, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object())
      throw SeedError((folder_ / "manifest.json").string() + ": not a JSON object");
    return manifest;
  }

  // A file named by the manifest, which must lie inside the seed folder.
  std::string read(const std::string& where, const json& name) const {
    // Callers pass a null json when the "file" key is missing, so an absent name and one of the
    // wrong type both end here.
    if (!name.is_string() || name.get<std::string>().empty()) fail(where, "needs a file name");
    const fs::path relative(name.get<std::string>());
    // The test looks at the path's components and does not resolve it: "a/../b.eml" is refused
    // although it would end up inside the folder, while a name such as "..b.eml" is an ordinary
    // component.
    if (relative.is_absolute() ||
        std::any_of(relative.begin(), relative.end(), [](const fs::path& p) { return p == ".."; })) {
      fail(where, "file names stay inside the seed folder: " + relative.string());
    }
    std::ifstream in(folder_ / relative, std::ios::binary);
    if (!in) fail(where, "cannot read " + (folder_ / relative).string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // Goes by the file name's ending and not by the bytes; a name with another ending, or none,
  // counts as PNG.
  static std::string image_type(const std::string& name) {
    const std::string lower = ascii_lower(name);
    if (lower.ends_with(".jpg") || lower.ends_with(".jpeg")) return "image/jpeg";
    if (lower.ends_with(".gif")) return "image/gif";
    return "image/png";
  }

  // A value of the wrong type counts as missing and gives the fallback, so "name": 5 reads as an
  // empty name and raises no error. Fields that must be present are checked by the caller.
  static std::string text(const json& object, const char* key, const std::string& fallback = {}) {
    return object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : fallback;
  }

  // A stable Google-style user id: 21 decimal digits derived from the address.
  static std::string user_id_for(const std::string& email) {
    std::string id = "1";
    // Lower-casing first gives one id to an address however its case is written. Each hex digit
    // adds its value modulo 10: '7' stays 7, 'a' (10) becomes 0 and 'f' (15) becomes 5.
    for (char c : md5_hex(ascii_lower(email))) {
      if (id.size() == 21) break;
      id += static_cast<char>('0' + (c >= 'a' ? c - 'a' + 10 : c - '0') % 10);
    }
    return id;
  }

  // Gives no value when the key is absent, so that the caller can fall back on the message's own
  // date; a key that is present but unreadable is an error.
  std::optional<std::int64_t> internal_date(const std::string& where, const json& entry) const {
    if (!entry.contains("internalDate")) return std::nullopt;
    const json& value = entry["internalDate"];
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_string()) {
      // The text is taken as UTC, which is why timegm is used and not mktime; the "Z" after the
      // seconds is left unread. "2024-03-01T09:00:00Z" gives 1709283600 seconds, stored as
      // 1709283600000.
      std::tm tm{};
      std::istringstream in(value.get<std::string>());
      in >> std::get_time(&tm, "%Y-%m-%dT%H:%M:%S");
      if (!in.fail()) return static_cast<std::int64_t>(timegm(&tm)) * 1000;
    }
    fail(where, "internalDate is milliseconds since 1970 or \"YYYY-MM-DDTHH:MM:SSZ\"");
  }

  MessageIdOrder id_order(const json& entry) const {
    // text() would turn a value of the wrong type into "arrival". Here such a value becomes an
    // empty text, which matches neither order and reaches the error, while a missing key still
    // means "arrival".
    const std::string order = entry.contains("messageIds") && !entry["messageIds"].is_string()
                                  ? std::string()
                                  : text(entry, "messageIds", "arrival");
    if (order == "arrival") return MessageIdOrder::arrival;
    if (order == "date") return MessageIdOrder::date;
    fail(where_, "messageIds is \"arrival\" or \"date\"");
  }

  std::unique_ptr<Account> load_account(const json& entry) {
    if (!entry.is_object()) fail(where_, "an account is a JSON object");
    AccountProfile profile;
    profile.email = text(entry, "email");
    if (profile.email.find('@') == std::string::npos) fail(where_, "needs an \"email\" address");
    profile.name = text(entry, "name");
    // Splits at the first space: "Mary Ann Lee" gives "Mary" and "Ann Lee". Without a space,
    // substr up to npos makes the whole name the given name and the family name stays empty.
    const auto space = profile.name.find(' ');
    profile.given_name = text(entry, "givenName", profile.name.substr(0, space));
    profile.family_name = text(entry, "familyName", space == std::string::npos ? "" : profile.name.substr(space + 1));
    profile.user_id = text(entry, "userId", user_id_for(profile.email));
    if (entry.contains("picture")) {
      profile.picture = read(where_ + ".picture", entry["picture"]);
      profile.picture_type = image_type(entry["picture"].get<std::string>());
    }
    // Unlike text(), value() throws when the key holds something that cannot convert to a number;
    // load_seed reports that.
    const std::uint64_t history = entry.value("historyId", std::uint64_t{1000});
    // The profile is moved away here, so later steps read it through the account.
    auto account = std::make_unique<Account>(std::move(profile), history, id_order(entry));

    // Labels must exist before load_messages, which resolves label names against the mailbox.
    load_send_as(*account, entry);
    load_labels(account->mailbox, entry);
    load_messages(account->mailbox, entry);
    load_contacts(account->contacts, entry);
    load_events(account->calendar, entry);
    return account;
  }

  // The primary address goes in first and starts as the default, so an account without "sendAs"
  // entries still has an address to send from.
  void load_send_as(Account& account, const json& entry) {
    auto& list = account.mailbox.send_as();
    SendAs primary;
    primary.email = account.profile.email;
    primary.display_name = account.profile.name;
    primary.signature = text(entry, "signature");
    primary.is_primary = true;
    primary.is_default = true;
    list.push_back(primary);
    for (const auto& alias : entry.value("sendAs", json::array())) {
      SendAs item;
      item.email = text(alias, "sendAsEmail");
      if (item.email.find('@') == std::string::npos) fail(where_ + ".sendAs", "needs a \"sendAsEmail\"");
      item.display_name = text(alias, "displayName");
      item.reply_to = text(alias, "replyToAddress");
      item.signature = text(alias, "signature");
      item.treat_as_alias = alias.value("treatAsAlias", true);
      item.verification_status = text(alias, "verificationStatus", "accepted");
      if (alias.value("isDefault", false)) {
        // Clearing the flag on the addresses already listed leaves one default: if two aliases set
        // "isDefault", the later one keeps it.
        for (auto& other : list) other.is_default = false;
        item.is_default = true;
      }
      list.push_back(item);
    }
  }

  void load_labels(Mailbox& mailbox, const json& entry) {
    for (const auto& label : entry.value("labels", json::array())) {
      try {
        mailbox.create_label(label_fields(label));
      } catch (const ApiError& error) {
        fail(where_ + ".labels", error.message);
      }
    }
  }

  // The visibility and color fields are set just when their keys are present. A color that lacks
  // one of its two parts gets an empty text for that part.
  static LabelFields label_fields(const json& label) {
    LabelFields fields;
    fields.name = text(label, "name");
    if (label.contains("messageListVisibility")) fields.message_list_visibility = text(label, "messageListVisibility");
    if (label.contains("labelListVisibility")) fields.label_list_visibility = text(label, "labelListVisibility");
    if (label.contains("color")) {
      fields.color = std::make_pair(text(label["color"], "textColor"), text(label["color"], "backgroundColor"));
    }
    return fields;
  }

  // Ids are tried over the whole list before names, so an exact id wins over a user label with the
  // same name. Ids match by case and names do not: "work" finds the user label "Work", but "inbox"
  // does not match the id INBOX.
  std::string label_id(const Mailbox& mailbox, const std::string& where, const std::string& value) const {
    for (const auto& label : mailbox.labels()) {
      if (label.id == value) return label.id;
    }
    for (const auto& label : mailbox.labels()) {
      if (label.type == "user" && iequals(label.name, value)) return label.id;
    }
    fail(where, "unknown label \"" + value + "\"");
  }

  // A message read and checked but not yet stored; the list has to be complete before it can be
  // sorted. date_ms is the sort date and always has a value, while internal_date stays empty
  // unless the manifest gave one.
  struct PendingMessage {
    std::string where;
    std::string raw;
    std::vector<std::string> labels;
    std::int64_t date_ms = 0;
    std::optional<std::int64_t> internal_date;
    std::string thread_key;
    bool imported = false;
  };

  void load_messages(Mailbox& mailbox, const json& entry) {
    std::vector<PendingMessage> pending;
    const json messages = entry.value("messages", json::array());
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const json& item = messages[i];
      PendingMessage message;
      message.where = where_ + ".messages[" + std::to_string(i) + "]";
      message.raw = read(message.where, item.value("file", json()));
      for (const auto& label : item.value("labels", json::array())) {
        if (!label.is_string()) fail(message.where, "labels are texts");
        message.labels.push_back(label_id(mailbox, message.where, label.get<std::string>()));
      }
      message.internal_date = internal_date(message.where, item);
      message.thread_key = text(item, "thread");
      message.imported = item.value("imported", false);
      try {
        // The argument of value_or is evaluated in any case, so the message is parsed even when
        // "internalDate" is given, and a parse error is reported under its place. A message with
        // neither date gets 0.
        message.date_ms = message.internal_date.value_or(parse_message(message.raw).date_ms.value_or(0));
      } catch (const ApiError& error) {
        fail(message.where, error.message);
      }
      pending.push_back(std::move(message));
    }
    // In date order, so that a reply finds the message it answers already in place; the imported
    // mail after all the rest. Each message arrives at its date, or just after the one before it.
    std::stable_sort(pending.begin(), pending.end(), [](const PendingMessage& a, const PendingMessage& b) {
      // The pair compares the imported flag first, and false sorts before true: an imported
      // message dated 1000 follows an ordinary one dated 2000. Messages that tie keep their
      // manifest order.
      return std::pair(a.imported, a.date_ms) < std::pair(b.imported, b.date_ms);
    });
    for (auto& message : pending) {
      // The first message with a key finds nothing here and is inserted without a thread; the
      // thread id it receives is then recorded for the later ones. An empty key is never recorded,
      // so messages without one find none.
      const auto thread =
          thread_keys_.count(message.thread_key) ? std::optional(thread_keys_[message.thread_key]) : std::nullopt;
      const auto& stored = mailbox.insert(std::move(message.raw), message.labels, message.internal_date, thread,
                                          now_ms(), message.date_ms);
      if (!message.thread_key.empty()) thread_keys_.emplace(message.thread_key, stored.thread_id);
    }

    // Drafts look up the keys that messages recorded but add none of their own.
    const json drafts = entry.value("drafts", json::array());
    for (std::size_t i = 0; i < drafts.size(); ++i) {
      const std::string where = where_ + ".drafts[" + std::to_string(i) + "]";
      std::string raw = read(where, drafts[i].value("file", json()));
      const std::string key = text(drafts[i], "thread");
      const auto thread = thread_keys_.count(key) ? std::optional(thread_keys_[key]) : std::nullopt;
      try {
        // A seeded draft keeps the date it was written, so that date searches see it there.
        auto date = internal_date(where, drafts[i]);
        // This must come before the create_draft call, which moves raw away.
        if (!date) date = parse_message(raw).date_ms;
        mailbox.create_draft(std::move(raw), thread, now_ms(), date);
      } catch (const ApiError& error) {
        fail(where, error.message);
      }
    }
    // Keys are local to an account. Left in place, the same key in the next account would name a
    // thread of this one's mailbox.
    thread_keys_.clear();
  }

  void load_contacts(ContactBook& book, const json& entry) {
    const json contacts = entry.value("contacts", json::array());
    for (std::size_t i = 0; i < contacts.size(); ++i) {
      const json& item = contacts[i];
      const std::string where = where_ + ".contacts[" + std::to_string(i) + "]";
      Contact contact;
      contact.full_name = text(item, "name");
      contact.given_name = text(item, "givenName");
      contact.family_name = text(item, "familyName");
      for (const auto& email : item.value("emails", json::array())) {
        if (email.is_string()) contact.emails.push_back(email.get<std::string>());
      }
      // The position is part of the hashed text, so two contacts named "Ann" at positions 0 and 1
      // hash "Ann/0" and "Ann/1" and get different ids. Reordering the manifest therefore changes
      // ids that it does not set itself.
      contact.id = text(item, "id", md5_hex(contact.full_name + "/" + std::to_string(i)).substr(0, 15));
      if (item.contains("photo")) {
        contact.photo = read(where + ".photo", item["photo"]);
        contact.photo_type = image_type(item["photo"].get<std::string>());
      }
      book.contacts.push_back(std::move(contact));
    }
  }

  void load_events(Calendar& calendar, const json& entry) {
    for (const auto& event : entry.value("events", json::array())) {
      try {
        // One bad event stops the load. The SeedError thrown by either handler leaves the
        // function, since handlers of the same try do not catch each other's exceptions.
        calendar.add(event, now_ms());
      } catch (const std::exception& error) {
        fail(where_ + ".events", error.what());
      } catch (const ApiError& error) {
        fail(where_ + ".events", error.message);
      }
    }
  }

  fs::path folder_;
  // Place of the current account, such as "accounts[0]"; the load methods append to it for their
  // error texts.
  std::string where_;
  // Manifest "thread" key to the id of the thread that the first message with that key was stored
  // in.
  std::map<std::string, std::string> thread_keys_;
};

}  // namespace

// SeedErrors thrown by the Loader match neither handler and pass through unchanged, with the place
// they name.
std::vector<std::unique_ptr<Account>> load_seed(const fs::path& folder) {
  try {
    return Loader(folder).load();
  } catch (const ApiError& error) {
    throw SeedError((folder / "manifest.json").string() + ": " + error.message);
  } catch (const json::exception& error) {
    throw SeedError((folder / "manifest.json").string() + ": " + error.what());
  }
}

}  // namespace nova::google_fake
