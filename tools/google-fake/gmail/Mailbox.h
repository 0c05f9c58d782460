// One Gmail mailbox in memory: labels, messages grouped into threads, drafts and send-as
// addresses, with the history id that rises with every change. Counters are worked out from
// the messages whenever they are asked for, so they are always exact.
#pragma once

#include "gmail/MessagePayload.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nova::google_fake {

struct Label {
  std::string id;
  std::string name;
  std::string type;                                    // "system" or "user"
  std::optional<std::string> message_list_visibility;  // "show", "hide"
  std::optional<std::string> label_list_visibility;    // "labelShow", "labelShowIfUnread", "labelHide"
  std::optional<std::string> text_color;
  std::optional<std::string> background_color;
};

// The fields of a labels.create, update or patch body (absent: not in the body).
struct LabelFields {
  std::optional<std::string> name, message_list_visibility, label_list_visibility;
  std::optional<std::pair<std::string, std::string>> color;  // text, background
};

struct LabelCounts {
  int messages_total = 0;
  int messages_unread = 0;
  int threads_total = 0;
  int threads_unread = 0;
};

struct StoredMessage {
  std::string id;
  std::string thread_id;
  std::vector<std::string> label_ids;
  std::uint64_t history_id = 0;
  std::int64_t internal_date_ms = 0;
  std::shared_ptr<const ParsedMessage> parsed;

  bool has_label(const std::string& label_id) const;
};

struct SendAs {
  std::string email;
  std::string display_name;
  std::string reply_to;
  std::string signature;
  bool is_primary = false;
  bool is_default = false;
  bool treat_as_alias = false;
  std::string verification_status;  // empty for the primary address
};

struct ListFilter {
  std::vector<std::string> label_ids;  // every one must be present
  std::string q;
  bool include_spam_trash = false;
};

struct LabelChange {
  std::vector<std::string> add;
  std::vector<std::string> remove;
};

struct Draft {
  std::string id;
  std::string message_id;
};

// How a mailbox makes the ids of new messages. Gmail's ids grow in the order messages arrive
// (delivered, imported, inserted, uploaded as drafts), whatever their dates say, and a thread's
// id is the id of its first message. `date` works the ids out from the internal dates instead,
// for old fixtures written when the fake did that.
enum class MessageIdOrder { arrival, date };

class Mailbox {
 public:
  explicit Mailbox(std::string owner, std::uint64_t first_history_id = 1000,
                   MessageIdOrder id_order = MessageIdOrder::arrival);

  const std::string& owner() const { return owner_; }
  std::uint64_t history_id() const { return history_id_; }
  std::size_t message_count() const { return messages_.size(); }
  std::size_t thread_count() const { return threads_.size(); }

  // Labels. Errors are ApiError values: 404 for unknown ids, 400 and 409 as Gmail answers.
  const std::vector<Label>& labels() const { return labels_; }
  const Label& label(const std::string& id) const;
  const Label& create_label(const LabelFields& fields);
  // labels.patch: the fields given change, the others stay.
  const Label& update_label(const std::string& id, const LabelFields& fields);
  // labels.update: the label becomes what the fields say (a field not given is cleared); the
  // name is required.
  const Label& replace_label(const std::string& id, const LabelFields& fields);
  void delete_label(const std::string& id);
  LabelCounts counts(const std::string& label_id) const;
  // Label ids that a search's label: value names: an id, or a user label's name.
  std::vector<std::string> label_ids_named(const std::string& value) const;

  // Messages and threads. A message arrives at `arrival_ms` (default: now); its id is greater
  // than every id given before it (with MessageIdOrder::arrival).
  const StoredMessage& insert(std::string raw, std::vector<std::string> label_ids,
                              std::optional<std::int64_t> internal_date_ms, std::optional<std::string> thread_id,
                              std::int64_t now_ms, std::optional<std::int64_t> arrival_ms = std::nullopt);
  const StoredMessage& message(const std::string& id) const;
  std::vector<const StoredMessage*> thread(const std::string& id) const;  // oldest first
  std::vector<const StoredMessage*> list_messages(const ListFilter& filter, std::int64_t now_ms) const;
  std::vector<std::string> list_threads(const ListFilter& filter, std::int64_t now_ms) const;
  std::uint64_t thread_history_id(const std::string& id) const;

  const StoredMessage& modify_message(const std::string& id, const LabelChange& change);
  void modify_thread(const std::string& id, const LabelChange& change);
  void batch_modify(const std::vector<std::string>& ids, const LabelChange& change);
  const StoredMessage& trash_message(const std::string& id);
  const StoredMessage& untrash_message(const std::string& id);
  void trash_thread(const std::string& id);
  void untrash_thread(const std::string& id);
  void delete_message(const std::string& id);
  void delete_thread(const std::string& id);
  void batch_delete(const std::vector<std::string>& ids);

  // Drafts.
  std::vector<Draft> list_drafts(const ListFilter& filter, std::int64_t now_ms) const;
  const Draft& draft(const std::string& id) const;
  // A new draft; its message's internal date is `internal_date_ms`, else the time of the upload,
  // and it arrives at that time.
  const Draft& create_draft(std::string raw, std::optional<std::string> thread_id, std::int64_t now_ms,
                            std::optional<std::int64_t> internal_date_ms = std::nullopt);
  const Draft& update_draft(const std::string& id, std::string raw, std::optional<std::string> thread_id,
                            std::int64_t now_ms);
  void delete_draft(const std::string& id);
  const StoredMessage& send_draft(const std::string& id, std::int64_t now_ms);

  // Send-as addresses; the primary one comes first.
  std::vector<SendAs>& send_as() { return send_as_; }
  const std::vector<SendAs>& send_as() const { return send_as_; }
  SendAs& send_as(const std::string& email);

 private:
  StoredMessage& mutable_message(const std::string& id);
  Label& mutable_label(const std::string& id);
  // A user label (system labels answer 400).
  Label& changeable_label(const std::string& id);
  // The trimmed name, when it is not empty (400) and no other label has it (409).
  std::string checked_name(const std::string& id, const std::optional<std::string>& name) const;
  void check_labels(const LabelChange& change) const;
  bool apply(StoredMessage& message, const LabelChange& change);
  std::uint64_t bump();
  std::string new_message_id(std::int64_t arrival_ms, std::int64_t internal_date_ms);
  void erase_message(const std::string& id);
  bool has_all_labels(const StoredMessage& message, const ListFilter& filter) const;
  std::vector<const StoredMessage*> matching(const ListFilter& filter, std::int64_t now_ms) const;

  std::string owner_;
  std::uint64_t history_id_;
  MessageIdOrder id_order_;
  std::uint64_t serial_ = 0;
  std::uint64_t last_message_id_ = 0;  // the greatest id given so far, as a number
  int next_label_number_ = 1;
  std::uint64_t next_draft_number_ = 1;
  std::vector<Label> labels_;
  std::map<std::string, StoredMessage> messages_;
  std::map<std::string, std::vector<std::string>> threads_;  // message ids, oldest first
  std::map<std::string, std::string> by_rfc822_id_;          // Message-ID → message id
  std::vector<Draft> drafts_;
  std::vector<SendAs> send_as_;
};

}  // namespace nova::google_fake
