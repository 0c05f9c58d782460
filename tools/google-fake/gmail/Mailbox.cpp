/*
 * Holds one user's labels, messages, threads and drafts in memory and applies the Gmail rules to
 * them. insert is the way in for messages: it parses, dates, names and threads them. messages_
 * owns the messages, while threads_, drafts_ and by_rfc822_id_ refer to them by id, so
 * erase_message has to clear all of these together. Changes take a new number from bump and
 * usually stamp it on the messages they touched. Checks that can throw mostly run before the first
 * write, so a refused call leaves the mailbox as it was.
 */
#include "gmail/Mailbox.h"

#include "core/Encoding.h"
#include "gmail/SearchQuery.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace nova::google_fake {

namespace {

struct SystemLabel {
  const char* id;
  bool hidden;  // hidden labels carry "hide" / "labelHide" as Gmail lists them
};

// Gmail's system labels, in the order labels.list gives them.
constexpr SystemLabel system_labels[] = {
    {"CHAT", true},
    {"SENT", false},
    {"INBOX", false},
    {"IMPORTANT", true},
    {"TRASH", true},
    {"DRAFT", true},
    {"SPAM", true},
    {"CATEGORY_FORUMS", false},
    {"CATEGORY_UPDATES", false},
    {"CATEGORY_PERSONAL", false},
    {"CATEGORY_PROMOTIONS", false},
    {"CATEGORY_SOCIAL", false},
    {"STARRED", false},
    {"UNREAD", false},
};

// Gives names the form in which label searches compare them: "Work/To Do" becomes "work-to-do".
std::string label_search_form(std::string_view name) {
  std::string out = ascii_lower(name);
  for (char& c : out) {
    if (c == ' ' || c == '/') c = '-';
  }
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Equal dates fall back to the id, compared as a string, so the order is the same on each call and
// pages cut from it do not shift. Of "3e800005" and "3e800006" with one date, the second comes
// first.
bool newer_first(const StoredMessage* a, const StoredMessage* b) {
  if (a->internal_date_ms != b->internal_date_ms) return a->internal_date_ms > b->internal_date_ms;
  return a->id > b->id;
}

}  // namespace

bool StoredMessage::has_label(const std::string& label_id) const { return contains(label_ids, label_id); }

Mailbox::Mailbox(std::string owner, std::uint64_t first_history_id, MessageIdOrder id_order)
    : owner_(std::move(owner)), history_id_(first_history_id), id_order_(id_order) {
  for (const auto& system : system_labels) {
    // A system label uses its id as its name too. Visibility stays unset for those not marked
    // hidden.
    Label label{system.id, system.id, "system", {}, {}, {}, {}};
    if (system.hidden) {
      label.message_list_visibility = "hide";
      label.label_list_visibility = "labelHide";
    }
    labels_.push_back(std::move(label));
  }
}

// Returns the number after the step, so a caller can stamp it on the messages it changed.
std::uint64_t Mailbox::bump() { return ++history_id_; }

// ---- labels ----

const Label& Mailbox::label(const std::string& id) const {
  for (const auto& label : labels_) {
    if (label.id == id) return label;
  }
  throw not_found();
}

Label& Mailbox::mutable_label(const std::string& id) {
  for (auto& label : labels_) {
    if (label.id == id) return label;
  }
  throw not_found();
}

const Label& Mailbox::create_label(const LabelFields& fields) {
  const std::string name = fields.name ? trim(*fields.name) : std::string();
  if (name.empty()) throw bad_request("Invalid label name");
  // Names are compared after trimming and with iequals. System labels are in the same list, so
  // their names are taken as well.
  for (const auto& existing : labels_) {
    if (iequals(existing.name, name)) throw ApiError{409, "Label name exists or conflicts", "conflict"};
  }
  Label label;
  label.id = "Label_" + std::to_string(next_label_number_++);
  label.name = name;
  label.type = "user";
  label.message_list_visibility = fields.message_list_visibility.value_or("show");
  label.label_list_visibility = fields.label_list_visibility.value_or("labelShow");
  if (fields.color) {
    label.text_color = fields.color->first;
    label.background_color = fields.color->second;
  }
  labels_.push_back(std::move(label));
  bump();
  return labels_.back();
}

std::string Mailbox::checked_name(const std::string& id, const std::optional<std::string>& name) const {
  const std::string trimmed = name ? trim(*name) : std::string();
  if (trimmed.empty()) throw bad_request("Invalid label name");
  for (const auto& other : labels_) {
    // The label's own entry is skipped, so it can keep its name or change only the case of it
    // without a conflict with itself.
    if (other.id != id && iequals(other.name, trimmed)) throw ApiError{409, "Label name exists or conflicts", "conflict"};
  }
  return trimmed;
}

// Gate for update and replace: an unknown id throws not_found, and a label whose type is not
// "user" is refused before any field is written.
Label& Mailbox::changeable_label(const std::string& id) {
  Label& target = mutable_label(id);
  if (target.type != "user") throw bad_request("Invalid update request: system labels cannot be changed");
  return target;
}

const Label& Mailbox::update_label(const std::string& id, const LabelFields& fields) {
  Label& target = changeable_label(id);
  // The name is checked before the other fields are set, so a refused name leaves the label
  // unchanged. A name that is left out is not checked at all.
  if (fields.name) target.name = checked_name(id, fields.name);
  if (fields.message_list_visibility) target.message_list_visibility = fields.message_list_visibility;
  if (fields.label_list_visibility) target.label_list_visibility = fields.label_list_visibility;
  if (fields.color) {
    target.text_color = fields.color->first;
    target.background_color = fields.color->second;
  }
  bump();
  return target;
}

const Label& Mailbox::replace_label(const std::string& id, const LabelFields& fields) {
  Label& target = changeable_label(id);
  // Here the name is checked even when it is missing: no value trims to an empty string, which
  // checked_name refuses. The optional fields below are copied as they are, so a missing one
  // clears the stored value.
  target.name = checked_name(id, fields.name);
  target.message_list_visibility = fields.message_list_visibility;
  target.label_list_visibility = fields.label_list_visibility;
  target.text_color = fields.color ? std::optional<std::string>(fields.color->first) : std::nullopt;
  target.background_color = fields.color ? std::optional<std::string>(fields.color->second) : std::nullopt;
  bump();
  return target;
}

void Mailbox::delete_label(const std::string& id) {
  const Label& found = label(id);
  if (found.type != "user") throw bad_request("Invalid delete request: system labels cannot be deleted");
  // One number is taken for the whole deletion, and the messages that lose the label all share it.
  // Messages without the label keep their history id.
  const std::uint64_t history = bump();
  for (auto& [_, message] : messages_) {
    auto& ids = message.label_ids;
    const auto it = std::remove(ids.begin(), ids.end(), id);
    if (it != ids.end()) {
      ids.erase(it, ids.end());
      message.history_id = history;
    }
  }
  // The label goes after it has been taken off the messages, so none of them carries an id that
  // labels_ no longer knows.
  labels_.erase(std::remove_if(labels_.begin(), labels_.end(), [&](const Label& l) { return l.id == id; }),
                labels_.end());
}

LabelCounts Mailbox::counts(const std::string& label_id) const {
  label(label_id);  // 404 for an unknown label
  LabelCounts counts;
  // Walks by thread so that messages and threads are counted in one pass. Take a thread of three
  // messages, two with the label and one of those unread: it adds 2 to messages_total and 1 each
  // to messages_unread, threads_total and threads_unread. An unread message without the label
  // counts for nothing.
  for (const auto& [thread_id, ids] : threads_) {
    bool in_thread = false, unread_in_thread = false;
    for (const auto& id : ids) {
      const StoredMessage& message = messages_.at(id);
      if (!message.has_label(label_id)) continue;
      in_thread = true;
      ++counts.messages_total;
      if (message.has_label("UNREAD")) {
        ++counts.messages_unread;
        unread_in_thread = true;
      }
    }
    counts.threads_total += in_thread ? 1 : 0;
    counts.threads_unread += unread_in_thread ? 1 : 0;
  }
  return counts;
}

std::vector<std::string> Mailbox::label_ids_named(const std::string& value) const {
  std::vector<std::string> ids;
  const std::string wanted = label_search_form(value);
  for (const auto& label : labels_) {
    // Several labels can match one value: "a b" and "a/b" are different names to create_label, yet
    // both have the search form "a-b". No match gives an empty list, not an error.
    if (label.id == value || label_search_form(label.name) == wanted) ids.push_back(label.id);
  }
  return ids;
}

// ---- messages ----

// Gmail-like ids: a time in milliseconds above 20 bits of serial number, in hexadecimal. The time
// is the arrival, and an id never falls below one given before it; with MessageIdOrder::date it
// is the internal date, so the ids sort as the dates do.
std::string Mailbox::new_message_id(std::int64_t arrival_ms, std::int64_t internal_date_ms) {
  const bool by_date = id_order_ == MessageIdOrder::date;
  const std::int64_t time_ms = by_date ? internal_date_ms : arrival_ms;
  const std::uint64_t ms = time_ms > 0 ? static_cast<std::uint64_t>(time_ms) : 0;
  for (;;) {
    // Time 1000 is 3e8 in hexadecimal, so with serial 5 the id is 3e800005. The mask keeps the
    // serial inside its 20 bits; without it a large serial would spill into the time.
    std::uint64_t id = (ms << 20) | (serial_++ & 0xFFFFF);
    // In arrival order, a time that falls back still gets a higher id: after 3e800005, an arrival
    // at 999 gets 3e800006.
    if (!by_date && id <= last_message_id_) id = last_message_id_ + 1;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(id));
    // An id already in use sends the loop round again with the next serial. By date this can
    // happen when the serial has wrapped round for the same millisecond.
    if (messages_.count(buffer)) continue;
    last_message_id_ = std::max(last_message_id_, id);
    return buffer;
  }
}

void Mailbox::check_labels(const LabelChange& change) const {
  for (const auto* list : {&change.add, &change.remove}) {
    for (const auto& id : *list) {
      if (std::none_of(labels_.begin(), labels_.end(), [&](const Label& l) { return l.id == id; })) {
        throw bad_request("Invalid label: " + id);
      }
    }
  }
}

// Adds first and removes second, so an id in both lists ends up removed. The result says whether
// the labels really changed; callers use it to leave the history alone when a request had no
// effect.
bool Mailbox::apply(StoredMessage& message, const LabelChange& change) {
  const auto before = message.label_ids;
  for (const auto& id : change.add) {
    if (!message.has_label(id)) message.label_ids.push_back(id);
  }
  for (const auto& id : change.remove) {
    message.label_ids.erase(std::remove(message.label_ids.begin(), message.label_ids.end(), id),
                            message.label_ids.end());
  }
  return message.label_ids != before;
}

const StoredMessage& Mailbox::insert(std::string raw, std::vector<std::string> label_ids,
                                     std::optional<std::int64_t> internal_date_ms, std::optional<std::string> thread_id,
                                     std::int64_t now_ms, std::optional<std::int64_t> arrival_ms) {
  // The labels and the given thread are checked before an id, a serial or a history number is used
  // up.
  check_labels({label_ids, {}});
  if (thread_id && !threads_.count(*thread_id)) throw not_found();
  auto parsed = std::make_shared<const ParsedMessage>(parse_message(std::move(raw)));

  StoredMessage message;
  // The date is the caller's if given, else the one parsed from the message, else now.
  message.internal_date_ms = internal_date_ms.value_or(parsed->date_ms.value_or(now_ms));
  message.id = new_message_id(arrival_ms.value_or(now_ms), message.internal_date_ms);
  for (auto& id : label_ids) {
    // Repeated label ids are stored once, in the order of their first appearance.
    if (!contains(message.label_ids, id)) message.label_ids.push_back(std::move(id));
  }
  if (thread_id) {
    message.thread_id = *thread_id;
  } else {
    // There is no early exit, so the last referenced message that is known decides. If the
    // references are A in thread t1, an unknown B and C in thread t3, the message joins t3.
    for (const auto& referenced : parsed->referenced_ids) {
      const auto it = by_rfc822_id_.find(referenced);
      if (it != by_rfc822_id_.end()) message.thread_id = messages_.at(it->second).thread_id;
    }
    // With no known reference the message starts a thread, which takes the message's own id.
    if (message.thread_id.empty()) message.thread_id = message.id;
  }
  // emplace keeps an existing entry, so of two messages with the same Message-ID the first stays
  // the one that replies are threaded by. This has to read parsed before the next line moves it
  // away.
  if (!parsed->message_id.empty()) by_rfc822_id_.emplace(parsed->message_id, message.id);
  message.parsed = std::move(parsed);
  message.history_id = bump();

  const std::string id = message.id;
  const std::string thread = message.thread_id;
  // The message must be stored before the sort below, which looks members up in messages_. Its id
  // and thread were copied because the move empties it.
  messages_.emplace(id, std::move(message));
  auto& members = threads_[thread];
  members.push_back(id);
  std::sort(members.begin(), members.end(), [&](const std::string& a, const std::string& b) {
    // The arguments are swapped, which turns newer_first round: members are kept oldest first, and
    // back() is the newest.
    return newer_first(&messages_.at(b), &messages_.at(a));
  });
  return messages_.at(id);
}

const StoredMessage& Mailbox::message(const std::string& id) const {
  const auto it = messages_.find(id);
  if (it == messages_.end()) throw not_found();
  return it->second;
}

// Shares the lookup and the not_found of message(). The cast is legal because this method is not
// const and the stored messages are not const objects.
StoredMessage& Mailbox::mutable_message(const std::string& id) { return const_cast<StoredMessage&>(message(id)); }

std::vector<const StoredMessage*> Mailbox::thread(const std::string& id) const {
  const auto it = threads_.find(id);
  if (it == threads_.end()) throw not_found();
  std::vector<const StoredMessage*> members;
  for (const auto& message_id : it->second) members.push_back(&messages_.at(message_id));
  return members;
}

// The thread's number is the highest among its messages, so a change to any one of them that is
// stamped moves the thread on as well.
std::uint64_t Mailbox::thread_history_id(const std::string& id) const {
  std::uint64_t history = 0;
  for (const auto* message : thread(id)) history = std::max(history, message->history_id);
  return history;
}

bool Mailbox::has_all_labels(const StoredMessage& message, const ListFilter& filter) const {
  for (const auto& id : filter.label_ids) {
    if (!message.has_label(id)) return false;
  }
  return true;
}

std::vector<const StoredMessage*> Mailbox::matching(const ListFilter& filter, std::int64_t now_ms) const {
  const SearchQuery query = SearchQuery::parse(filter.q, now_ms);
  // Spam and trash are left out unless the flag, the query or the label filter asks for them. A
  // list with labelIds=TRASH therefore finds trashed messages without includeSpamTrash.
  const bool spam_trash = filter.include_spam_trash || query.reaches_spam_trash() ||
                          contains(filter.label_ids, "SPAM") || contains(filter.label_ids, "TRASH");
  // Lets the query turn the label names it contains into this mailbox's label ids.
  const LabelLookup lookup = [this](const std::string& value) { return label_ids_named(value); };
  std::vector<const StoredMessage*> found;
  for (const auto& [_, message] : messages_) {
    if (!has_all_labels(message, filter)) continue;
    if (!spam_trash && (message.has_label("SPAM") || message.has_label("TRASH"))) continue;
    if (!query.matches({*message.parsed, message.label_ids, message.internal_date_ms}, lookup)) continue;
    found.push_back(&message);
  }
  std::sort(found.begin(), found.end(), newer_first);
  return found;
}

std::vector<const StoredMessage*> Mailbox::list_messages(const ListFilter& filter, std::int64_t now_ms) const {
  return matching(filter, now_ms);
}

std::vector<std::string> Mailbox::list_threads(const ListFilter& filter, std::int64_t now_ms) const {
  std::vector<std::string> threads;
  std::set<std::string> seen;
  for (const auto* message : matching(filter, now_ms)) {  // newest first, so each thread by its newest match
    if (seen.insert(message->thread_id).second) threads.push_back(message->thread_id);
  }
  return threads;
}

namespace {

// A client's label change as Gmail carries it out: SENT and DRAFT follow what the message is
// (sent by the user, a draft), so a request to remove them leaves them on.
LabelChange requested_change(LabelChange change) {
  std::erase_if(change.remove, [](const std::string& id) { return id == "SENT" || id == "DRAFT"; });
  return change;
}

}  // namespace

const StoredMessage& Mailbox::modify_message(const std::string& id, const LabelChange& requested) {
  StoredMessage& target = mutable_message(id);
  // The full request is checked, before SENT and DRAFT are dropped from it, so an unknown label is
  // refused even where nothing would change.
  check_labels(requested);
  const LabelChange change = requested_change(requested);
  if (apply(target, change)) target.history_id = bump();
  return target;
}

void Mailbox::modify_thread(const std::string& id, const LabelChange& requested) {
  const auto members = thread(id);
  check_labels(requested);
  const LabelChange change = requested_change(requested);
  // Changed messages are gathered first so that one history number can cover the whole thread; if
  // none changed, no number is used.
  std::vector<StoredMessage*> changed;
  for (const auto* member : members) {
    auto& message = mutable_message(member->id);
    if (apply(message, change)) changed.push_back(&message);
  }
  if (changed.empty()) return;
  const auto history = bump();
  for (auto* message : changed) message->history_id = history;
}

void Mailbox::batch_modify(const std::vector<std::string>& ids, const LabelChange& requested) {
  check_labels(requested);
  const LabelChange change = requested_change(requested);
  std::vector<StoredMessage*> changed;
  for (const auto& id : ids) {
    const auto it = messages_.find(id);
    // Unknown ids are passed over. A repeated id does no harm: the second apply finds nothing left
    // to change and returns false.
    if (it != messages_.end() && apply(it->second, change)) changed.push_back(&it->second);
  }
  if (changed.empty()) return;
  const auto history = bump();
  for (auto* message : changed) message->history_id = history;
}

namespace {
// Trash takes a message out of the inbox and out of spam; untrash only removes the label.
const LabelChange trash_change{{"TRASH"}, {"INBOX", "SPAM"}};
// The inbox label does not come back: INBOX, UNREAD becomes UNREAD, TRASH when trashed and plain
// UNREAD after untrash.
const LabelChange untrash_change{{}, {"TRASH"}};
}  // namespace

const StoredMessage& Mailbox::trash_message(const std::string& id) { return modify_message(id, trash_change); }
const StoredMessage& Mailbox::untrash_message(const std::string& id) { return modify_message(id, untrash_change); }
void Mailbox::trash_thread(const std::string& id) { modify_thread(id, trash_change); }
void Mailbox::untrash_thread(const std::string& id) { modify_thread(id, untrash_change); }

// Removes a message and whatever refers to it, but does not call bump; callers do that once for
// their whole operation. An unknown id is ignored.
void Mailbox::erase_message(const std::string& id) {
  const auto it = messages_.find(id);
  if (it == messages_.end()) return;
  const std::string thread_id = it->second.thread_id;
  const std::string rfc822_id = it->second.parsed->message_id;
  auto rfc = by_rfc822_id_.find(rfc822_id);
  // With a shared Message-ID the entry may belong to another message, and must then stay.
  if (rfc != by_rfc822_id_.end() && rfc->second == id) by_rfc822_id_.erase(rfc);
  drafts_.erase(std::remove_if(drafts_.begin(), drafts_.end(), [&](const Draft& d) { return d.message_id == id; }),
                drafts_.end());
  auto& members = threads_[thread_id];
  members.erase(std::remove(members.begin(), members.end(), id), members.end());
  if (members.empty()) threads_.erase(thread_id);
  // This comes last because id may refer to the message's own id field, as it does when
  // delete_thread calls; erasing sooner would leave it dangling.
  messages_.erase(it);
}

void Mailbox::delete_message(const std::string& id) {
  message(id);
  erase_message(id);
  bump();
}

void Mailbox::delete_thread(const std::string& id) {
  // thread() returns its own list of pointers, so the loop is not disturbed when erase_message
  // shrinks and finally drops the thread's entry.
  for (const auto* member : thread(id)) erase_message(member->id);
  bump();
}

void Mailbox::batch_delete(const std::vector<std::string>& ids) {
  bool any = false;
  for (const auto& id : ids) {
    if (messages_.count(id)) {
      erase_message(id);
      any = true;
    }
  }
  if (any) bump();
}

// ---- drafts ----

std::vector<Draft> Mailbox::list_drafts(const ListFilter& filter, std::int64_t now_ms) const {
  std::vector<Draft> found;
  // Drafts come in the order of their messages, newest first, and follow the same spam and trash
  // rule as messages do.
  for (const auto* message : matching(filter, now_ms)) {
    for (const auto& draft : drafts_) {
      if (draft.message_id == message->id) found.push_back(draft);
    }
  }
  return found;
}

const Draft& Mailbox::draft(const std::string& id) const {
  for (const auto& draft : drafts_) {
    if (draft.id == id) return draft;
  }
  throw not_found();
}

const Draft& Mailbox::create_draft(std::string raw, std::optional<std::string> thread_id, std::int64_t now_ms,
                                   std::optional<std::int64_t> internal_date_ms) {
  const std::int64_t written_ms = internal_date_ms.value_or(now_ms);
  const auto& message =
      insert(with_standard_headers(raw, now_ms), {"DRAFT"}, written_ms, std::move(thread_id), now_ms, written_ms);
  drafts_.push_back({"r" + std::to_string(5000000000000000000ULL + next_draft_number_++), message.id});
  return drafts_.back();
}

const Draft& Mailbox::update_draft(const std::string& id, std::string raw, std::optional<std::string> thread_id,
                                   std::int64_t now_ms) {
  // Throws for an unknown draft before anything is stored. The id is copied because the entry it
  // comes from is erased below.
  const std::string old_message = draft(id).message_id;
  // Gmail stores every upload of a draft as a new message under the same draft id.
  const auto& message = insert(with_standard_headers(raw, now_ms), {"DRAFT"}, now_ms, std::move(thread_id), now_ms);
  const std::string new_message = message.id;
  erase_message(old_message);  // also drops the draft entry that pointed at it
  drafts_.push_back({id, new_message});
  return drafts_.back();
}

void Mailbox::delete_draft(const std::string& id) {
  const std::string message_id = draft(id).message_id;
  erase_message(message_id);
  bump();
}

const StoredMessage& Mailbox::send_draft(const std::string& id, std::int64_t now_ms) {
  const std::string message_id = draft(id).message_id;
  StoredMessage& message = mutable_message(message_id);
  const ParsedMessage& parsed = *message.parsed;
  // Checked before any change, so a draft without recipients stays a draft.
  if (trim(parsed.to).empty() && trim(parsed.cc).empty() && trim(parsed.bcc).empty()) {
    throw bad_request("Recipient address required");
  }
  drafts_.erase(std::remove_if(drafts_.begin(), drafts_.end(), [&](const Draft& d) { return d.id == id; }),
                drafts_.end());
  // Calls apply directly, as modify_message would ignore the request to remove DRAFT. The message
  // keeps its id and thread.
  apply(message, {{"SENT"}, {"DRAFT"}});
  message.internal_date_ms = now_ms;
  message.history_id = bump();
  // The new date can move the message within its thread, for instance past a reply that arrived
  // after the draft was written, so the oldest-first order is restored.
  auto& members = threads_[message.thread_id];
  std::sort(members.begin(), members.end(), [&](const std::string& a, const std::string& b) {
    return newer_first(&messages_.at(b), &messages_.at(a));
  });
  return message;
}

// Returns the stored entry itself, so a caller's edits take effect without a write back.
SendAs& Mailbox::send_as(const std::string& email) {
  for (auto& entry : send_as_) {
    if (iequals(entry.email, email)) return entry;
  }
  throw not_found();
}

}  // namespace nova::google_fake
