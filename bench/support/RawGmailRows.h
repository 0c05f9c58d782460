// The rows a refresh stores for a Gmail message, written by hand with prepared statements into
// the store's schema: a baseline for what the refresh's message fetch writes. For each
// messages.get answer (format full): the message row with its decoded body (base64 read, UTF-8
// checked), its snippet with character references unescaped and its date from the Date header
// (internalDate without one); its folders from its labels (and the flags those set), linked to
// the message and to its thread; the thread, found by its Gmail id or made; the thread's sort
// row of each of those folders (and of All Mail when the account has that folder), made or moved
// to the message when it is the thread's newest or oldest there; the address records of From,
// To, Cc, Bcc and Reply-To, found by their key or made, and the message's links to them; the
// Message-ID records of Message-ID, References and In-Reply-To, found by their text or made, the
// message's own record pointing at it, and its links to the others. Ids follow the highest of
// each table and its id sequence, which, as in the engine, only deletions write.
// Left out: attachment records (a part with a file name or an attachment id), threads of
// messages without a Gmail thread id, and updateDate on rows that only gain a link (the thread,
// its folder, the addresses and Message-ID records a message links to).
#pragma once

#include "Formats/Text/VLMCharacterReferences.h"
#include "Formats/Text/VLMMailText.h"
#include "Platform/Data/Model.h"
#include "Platform/Data/Value.h"
#include "Platform/Google/Base64Url.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Model/VLMStoreModel.h"
#include "Sync/Messages/RFC822DateFormatter.h"
#include "RawSqlite.h"

#include <glib.h>
#include <simdjson.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nova::bench {

class RawGmailRows {
 public:
  // For the account `account` of the store open on `db`; reads the account's folders.
  RawGmailRows(sqlite3* db, std::int64_t account) : db_(db), account_(account) {
    sqlite3_stmt* folders = prepare(db, "SELECT id, gmailLabelId, folderType FROM VLMFolder WHERE account = ? ORDER BY id");
    sqlite3_bind_int64(folders, 1, account);
    while (sqlite3_step(folders) == SQLITE_ROW) {
      const std::int64_t id = sqlite3_column_int64(folders, 0);
      if (const auto* label = sqlite3_column_text(folders, 1))
        folders_.try_emplace(reinterpret_cast<const char*>(label), id);
      if (sqlite3_column_int(folders, 2) == raw_value(folder_type::all_mail) && !all_mail_) all_mail_ = id;
    }
    sqlite3_finalize(folders);
    for (Sequence* s : {&messages_, &threads_, &rows_, &addresses_, &records_}) {
      sqlite3_stmt* last = prepare(db, "SELECT max(coalesce((SELECT last FROM nova_sequence WHERE name = ?1), 0), "
                                       "coalesce((SELECT max(id) FROM \"" + s->table + "\"), 0))");
      bind_text(last, 1, s->table);
      if (sqlite3_step(last) == SQLITE_ROW) s->last = sqlite3_column_int64(last, 0);
      sqlite3_finalize(last);
    }
    const data::Model& model = vlm_store_model();
    auto link = [&](const char* entity, const char* relationship) {
      const data::Relationship& r = *model.entity_ref(entity).relationship(relationship);
      return Link{prepare(db, "INSERT OR IGNORE INTO \"" + r.join->name + "\" (source, target) VALUES (?, ?)"),
                  r.join_source};
    };
    message_folders_ = link("VLMMessage", "folders");
    thread_folders_ = link("VLMThread", "folders");
    to_ = link("VLMMessage", "to");
    cc_ = link("VLMMessage", "cc");
    bcc_ = link("VLMMessage", "bcc");
    reply_to_ = link("VLMMessage", "replyTo");
    references_ = link("VLMMessage", "references");
    in_reply_to_ = link("VLMMessage", "inReplyTo");
  }

  ~RawGmailRows() {
    for (sqlite3_stmt* stmt : {begin_, commit_, find_message_, find_thread_, thread_, thread_update_, thread_rows_,
                               row_, row_newest_, row_oldest_, find_address_, address_, find_record_, record_,
                               record_owner_, message_})
      sqlite3_finalize(stmt);
    for (Link* l : {&message_folders_, &thread_folders_, &to_, &cc_, &bcc_, &reply_to_, &references_, &in_reply_to_})
      sqlite3_finalize(l->stmt);
  }

  RawGmailRows(const RawGmailRows&) = delete;
  RawGmailRows& operator=(const RawGmailRows&) = delete;

  // Whether the account has a stored copy of the Gmail message.
  bool stored(std::string_view gmail_id) {
    sqlite3_bind_int64(find_message_, 1, account_);
    bind_view(find_message_, 2, gmail_id);
    return rows_of(find_message_) > 0;
  }

  void begin() { run(begin_); }

  // Ends the transaction. The store's id sequence is left alone, as the store leaves it when a
  // transaction deletes no rows: the highest id given is the table's own.
  void commit() { run(commit_); }

  // Writes the rows of one messages.get answer (format full); false for an answer without an
  // id, a thread id or a payload.
  bool add(simdjson::dom::element m) {
    const std::string_view gmail_id = text_of(m, "id"), gmail_thread = text_of(m, "threadId");
    simdjson::dom::element payload;
    if (gmail_id.empty() || gmail_thread.empty() || m["payload"].get(payload) != simdjson::SUCCESS) return false;
    const std::int64_t now = data::date_to_stored(data::now_date());
    const std::int64_t id = ++messages_.last;
    const std::int64_t internal = integer_of(m, "internalDate") / 1000 * 1'000'000;

    Flags flags;
    std::vector<std::int64_t> folders;
    simdjson::dom::array labels;
    if (m["labelIds"].get(labels) == simdjson::SUCCESS) {
      for (simdjson::dom::element label : labels) {
        std::string_view label_id;
        if (label.get(label_id) != simdjson::SUCCESS || !flags.apply(label_id)) continue;
        const auto folder = folders_.find(std::string(label_id));
        if (folder != folders_.end() && std::find(folders.begin(), folders.end(), folder->second) == folders.end())
          folders.push_back(folder->second);
      }
    }

    // The headers: the last of a name counts.
    std::string_view subject, from, own;
    std::optional<std::string_view> to, cc, bcc, reply_to, references, in_reply_to;
    std::optional<std::int64_t> date;
    bool has_subject = false, has_own = false;
    simdjson::dom::array headers;
    if (payload["headers"].get(headers) == simdjson::SUCCESS) {
      for (simdjson::dom::element header : headers) {
        const std::string_view name = text_of(header, "name"), value = text_of(header, "value");
        if (is(name, "subject")) {
          subject = value;
          has_subject = true;
        } else if (is(name, "from")) {
          from = value;
        } else if (is(name, "to")) {
          to = value;
        } else if (is(name, "cc")) {
          cc = value;
        } else if (is(name, "bcc")) {
          bcc = value;
        } else if (is(name, "reply-to")) {
          reply_to = value;
        } else if (is(name, "message-id")) {
          own = value;
          has_own = true;
        } else if (is(name, "references")) {
          references = value;
        } else if (is(name, "in-reply-to")) {
          in_reply_to = value;
        } else if (is(name, "date") && !value.empty()) {
          if (const auto parsed = RFC822DateFormatter::shared().date_from_string(value))
            date = data::date_to_stored(*parsed);
        }
      }
    }
    const std::int64_t sent_date = date.value_or(internal);

    std::string text, html;
    append_bodies(payload, text, html);

    const std::int64_t thread = thread_of(gmail_thread, sent_date, internal, flags, folders, now);
    for (const std::int64_t folder : folders) link(message_folders_, id, folder);
    sort_rows(thread, folders, id, sent_date, internal, now);

    const auto from_address = mail_and_name(from);
    std::int64_t from_id = from_address ? address(from_address->first, from_address->second, now) : 0;
    if (!from_id) from_id = address("Unknown", "Unknown", now);
    for (const auto& [value, join] : {std::pair{&to, &to_}, std::pair{&cc, &cc_}, std::pair{&bcc, &bcc_},
                                      std::pair{&reply_to, &reply_to_}}) {
      if (!*value) continue;
      std::vector<std::int64_t> linked;
      for_each_address(**value, [&](std::string_view mail, std::string_view name) {
        if (const std::int64_t a = address(mail, name, now); a && std::find(linked.begin(), linked.end(), a) == linked.end()) {
          linked.push_back(a);
          link(*join, id, a);
        }
      });
    }

    if (has_own) {
      std::string own_text(own);
      own_text.erase(std::remove_if(own_text.begin(), own_text.end(), [](char c) { return c == '<' || c == '>'; }),
                     own_text.end());
      record(own_text, id, now);
    }
    for (const auto& [value, join] : {std::pair{&references, &references_}, std::pair{&in_reply_to, &in_reply_to_}}) {
      if (!*value) continue;
      for (const std::string& record_text : message_id_texts(**value)) link(*join, id, record(record_text, 0, now));
    }

    const std::string snippet = vlm_unescape_character_references(text_of(m, "snippet"));
    bind_base(message_, id, now);
    sqlite3_bind_int64(message_, 5, sent_date);
    sqlite3_bind_int64(message_, 6, flags.starred);
    sqlite3_bind_int64(message_, 7, data::decimal_to_stored(hex_number(gmail_id)));
    bind_view(message_, 8, gmail_id);
    bind_view(message_, 9, gmail_thread);
    sqlite3_bind_int64(message_, 10, data::decimal_to_stored(static_cast<std::uint64_t>(integer_of(m, "historyId"))));
    bind_text(message_, 11, html);
    sqlite3_bind_int64(message_, 12, internal);
    sqlite3_bind_int64(message_, 13, flags.sent);
    sqlite3_bind_int64(message_, 14, integer_of(m, "sizeEstimate"));
    bind_text(message_, 15, snippet);
    sqlite3_bind_int64(message_, 16, flags.spam);
    sqlite3_bind_int64(message_, 17, flags.starred);
    if (has_subject) {
      bind_view(message_, 18, subject);
    } else {
      sqlite3_bind_null(message_, 18);
    }
    bind_text(message_, 19, text);
    sqlite3_bind_int64(message_, 20, data::decimal_to_stored(hex_number(gmail_thread)));
    sqlite3_bind_int64(message_, 21, flags.trash);
    sqlite3_bind_int64(message_, 22, flags.unread);
    sqlite3_bind_int64(message_, 23, account_);
    sqlite3_bind_int64(message_, 24, from_id);
    sqlite3_bind_int64(message_, 25, thread);
    run(message_);
    return true;
  }

 private:
  struct Link {
    sqlite3_stmt* stmt = nullptr;
    bool owner_source = false;  // whether the message's (or thread's) id goes into "source"
  };
  struct Sequence {
    std::string table;
    std::int64_t last = 0;  // the last id given
  };
  // What a message's labels set.
  struct Flags {
    int unread = 0, starred = 0, spam = 0, trash = 0, sent = 0;
    // False for a label that names no folder (CHAT).
    bool apply(std::string_view label) {
      if (is(label, "chat")) return false;
      if (is(label, "unread")) unread = 1;
      else if (is(label, "starred")) starred = 1;
      else if (is(label, "spam")) spam = 1;
      else if (is(label, "trash")) trash = 1;
      else if (is(label, "sent")) sent = 1;
      return true;
    }
  };

  static std::string_view text_of(simdjson::dom::element element, const char* key) {
    std::string_view value;
    return element[key].get(value) == simdjson::SUCCESS ? value : std::string_view();
  }
  // A JSON number or a decimal text (Gmail's int64 and uint64 fields); 0 without one.
  static std::int64_t integer_of(simdjson::dom::element element, const char* key) {
    std::int64_t value = 0;
    if (element[key].get(value) == simdjson::SUCCESS) return value;
    std::uint64_t unsigned_value = 0;
    if (element[key].get(unsigned_value) == simdjson::SUCCESS) return static_cast<std::int64_t>(unsigned_value);
    const std::string_view digits = text_of(element, key);
    std::from_chars(digits.data(), digits.data() + digits.size(), unsigned_value);
    return static_cast<std::int64_t>(unsigned_value);
  }
  static std::uint64_t hex_number(std::string_view hex) {
    std::uint64_t value = 0;
    std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    return value;
  }
  // Whether `text` is `lower` in any case.
  static bool is(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) { return g_ascii_tolower(a) == b; });
  }
  static void bind_view(sqlite3_stmt* stmt, int index, std::string_view text) {
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }

  // yyyymmdd of the stored date in the local time zone, as the sort rows keep their days.
  static std::int64_t day_of(std::int64_t stored) {
    const std::time_t seconds = static_cast<std::time_t>(stored >= 0 ? stored / 1'000'000 : (stored + 1) / 1'000'000 - 1);
    std::tm local{};
    localtime_r(&seconds, &local);
    return (local.tm_year + 1900) * 10'000 + (local.tm_mon + 1) * 100 + local.tm_mday;
  }

  void link(const Link& l, std::int64_t owner, std::int64_t member) {
    sqlite3_bind_int64(l.stmt, l.owner_source ? 1 : 2, owner);
    sqlite3_bind_int64(l.stmt, l.owner_source ? 2 : 1, member);
    run(l.stmt);
  }

  // The text and HTML bodies of the part and the parts within it: the inline ones, decoded.
  static void append_bodies(simdjson::dom::element part, std::string& text, std::string& html) {
    simdjson::dom::element body;
    std::string_view data;
    std::int64_t size = -1;
    if (part["body"].get(body) == simdjson::SUCCESS && body["data"].get(data) == simdjson::SUCCESS && !data.empty() &&
        (body["size"].get(size) != simdjson::SUCCESS || size != 0) && text_of(part, "filename").empty() &&
        text_of(body, "attachmentId").empty()) {
      const std::string_view mime = text_of(part, "mimeType");
      std::string* to = is(mime, "text/plain") ? &text : is(mime, "text/html") ? &html : nullptr;
      if (to) {
        const std::optional<std::string> bytes = google::base64url_decode(data);
        if (bytes && g_utf8_validate_len(bytes->data(), bytes->size(), nullptr)) *to += *bytes;
      }
    }
    simdjson::dom::array parts;
    if (part["parts"].get(parts) == simdjson::SUCCESS)
      for (simdjson::dom::element child : parts) append_bodies(child, text, html);
  }

  // The thread of the message, made when the account has none of that Gmail id, its dates and
  // flags brought up to date and its folders joined with the message's.
  std::int64_t thread_of(std::string_view gmail_thread, std::int64_t date, std::int64_t internal, const Flags& flags,
                         const std::vector<std::int64_t>& folders, std::int64_t now) {
    sqlite3_bind_int64(find_thread_, 1, account_);
    bind_view(find_thread_, 2, gmail_thread);
    std::int64_t thread = 0, thread_date = 0, thread_internal = 0;
    int spam = flags.spam, trash = flags.trash;
    bool changed = false;
    if (sqlite3_step(find_thread_) == SQLITE_ROW) {
      thread = sqlite3_column_int64(find_thread_, 0);
      thread_date = sqlite3_column_int64(find_thread_, 1);
      thread_internal = sqlite3_column_int64(find_thread_, 2);
      spam = sqlite3_column_int(find_thread_, 3);
      trash = sqlite3_column_int(find_thread_, 4);
    }
    sqlite3_reset(find_thread_);
    if (!thread) {
      thread = ++threads_.last;
      bind_base(thread_, thread, now);
      sqlite3_bind_int64(thread_, 5, date);
      bind_view(thread_, 6, gmail_thread);
      sqlite3_bind_int64(thread_, 7, internal);
      sqlite3_bind_int64(thread_, 8, spam);
      sqlite3_bind_int64(thread_, 9, trash);
      sqlite3_bind_int64(thread_, 10, data::decimal_to_stored(hex_number(gmail_thread)));
      sqlite3_bind_int64(thread_, 11, account_);
      run(thread_);
      for (const std::int64_t folder : folders) link(thread_folders_, thread, folder);
      return thread;
    }
    if (date > thread_date) {
      thread_date = date;
      changed = true;
    }
    if (internal > thread_internal) {
      thread_internal = internal;
      changed = true;
    }
    bool folders_changed = false;
    for (const std::int64_t folder : folders) {
      link(thread_folders_, thread, folder);
      folders_changed |= sqlite3_changes(db_) > 0;
    }
    // The summary flags are worked out again when the thread's folders change.
    if (folders_changed) {
      spam &= flags.spam;
      trash &= flags.trash;
      changed = true;
    }
    if (!changed) return thread;
    sqlite3_bind_int64(thread_update_, 1, thread_date);
    sqlite3_bind_int64(thread_update_, 2, thread_internal);
    sqlite3_bind_int64(thread_update_, 3, spam);
    sqlite3_bind_int64(thread_update_, 4, trash);
    sqlite3_bind_int64(thread_update_, 5, now);
    sqlite3_bind_int64(thread_update_, 6, thread);
    run(thread_update_);
    return thread;
  }

  // The thread's sort rows of the message's folders (and All Mail's, which keeps no internal
  // dates): made for the message, or moved to it when it is newer than a row's newest message
  // or older than its oldest.
  void sort_rows(std::int64_t thread, const std::vector<std::int64_t>& folders, std::int64_t message, std::int64_t date,
                 std::int64_t internal, std::int64_t now) {
    struct Row {
      std::int64_t id, folder, newest, oldest;
    };
    std::vector<Row> rows;
    sqlite3_bind_int64(thread_rows_, 1, thread);
    while (sqlite3_step(thread_rows_) == SQLITE_ROW)
      rows.push_back({sqlite3_column_int64(thread_rows_, 0), sqlite3_column_int64(thread_rows_, 1),
                      sqlite3_column_int64(thread_rows_, 2), sqlite3_column_int64(thread_rows_, 3)});
    sqlite3_reset(thread_rows_);
    const std::int64_t day = day_of(date);
    auto write = [&](std::int64_t folder, bool with_internal) {
      auto internal_or_null = [&](sqlite3_stmt* stmt, int index) {
        if (with_internal) {
          sqlite3_bind_int64(stmt, index, internal);
        } else {
          sqlite3_bind_null(stmt, index);
        }
      };
      const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.folder == folder; });
      if (row == rows.end()) {
        bind_base(row_, ++rows_.last, now);
        sqlite3_bind_int64(row_, 5, date);
        sqlite3_bind_int64(row_, 6, day);
        internal_or_null(row_, 7);
        sqlite3_bind_int64(row_, 8, folder);
        sqlite3_bind_int64(row_, 9, thread);
        sqlite3_bind_int64(row_, 10, message);
        run(row_);
        return;
      }
      for (auto [stmt, moves] : {std::pair{row_newest_, date > row->newest}, std::pair{row_oldest_, date < row->oldest}}) {
        if (!moves) continue;
        sqlite3_bind_int64(stmt, 1, message);
        sqlite3_bind_int64(stmt, 2, date);
        sqlite3_bind_int64(stmt, 3, day);
        internal_or_null(stmt, 4);
        sqlite3_bind_int64(stmt, 5, now);
        sqlite3_bind_int64(stmt, 6, row->id);
        run(stmt);
      }
    };
    for (const std::int64_t folder : folders) write(folder, true);
    if (all_mail_ && !folders.empty()) write(all_mail_, false);
  }

  // The address record of the mail and name, made when there is none; 0 for an empty mail.
  std::int64_t address(std::string_view mail, std::string_view name, std::int64_t now) {
    const std::string normalized = vlm_lower_case(vlm_trim_white_space(mail));
    if (normalized.empty()) return 0;
    const std::string trimmed = vlm_trim_white_space(name);
    const std::string key = vlm_lower_case(normalized + "_" + trimmed);
    bind_text(find_address_, 1, key);
    std::int64_t id = 0;
    if (sqlite3_step(find_address_) == SQLITE_ROW) id = sqlite3_column_int64(find_address_, 0);
    sqlite3_reset(find_address_);
    if (id) return id;
    auto without_quotes = [](std::string_view text) {
      std::string out(text);
      std::replace(out.begin(), out.end(), '"', ' ');
      return vlm_trim_white_space(out);
    };
    std::string first, last, full;
    bool has_last = true;
    if (trimmed.find('"') != std::string::npos) {
      first = full = without_quotes(trimmed);
      has_last = false;
    } else {
      const std::size_t blank = trimmed.find(' ');
      if (blank == std::string::npos) {
        last = trimmed;
      } else {
        first = without_quotes(vlm_trim_white_space(std::string_view(trimmed).substr(0, blank)));
        last = without_quotes(vlm_trim_white_space(std::string_view(trimmed).substr(blank + 1)));
      }
      full = without_quotes(trimmed);
    }
    id = ++addresses_.last;
    bind_base(address_, id, now);
    bind_text(address_, 5, first);
    if (has_last) {
      bind_text(address_, 6, last);
    } else {
      sqlite3_bind_null(address_, 6);
    }
    bind_text(address_, 7, full);
    bind_text(address_, 8, normalized);
    bind_text(address_, 9, key);
    run(address_);
    return id;
  }

  // The mail and the name of one address of a header value: the name before the first "<", the
  // mail after the last; nothing for a blank value.
  static std::optional<std::pair<std::string, std::string>> mail_and_name(std::string_view value) {
    if (vlm_trim_white_space(value).empty()) return std::nullopt;
    const std::size_t bracket = value.find('<');
    if (bracket == std::string_view::npos) return std::pair{std::string(value), std::string()};
    std::string mail(value.substr(value.rfind('<') + 1));
    mail.erase(std::remove_if(mail.begin(), mail.end(), [](char c) { return c == '<' || c == '>'; }), mail.end());
    return std::pair{std::move(mail), vlm_trim_white_space(value.substr(0, bracket))};
  }

  // Each address of a list value (split at commas outside quotes and angle brackets, line
  // breaks at its ends dropped): `use(mail, name)`.
  template <class Use>
  void for_each_address(std::string_view value, Use use) {
    const std::string line = vlm_trim_newlines(value);
    if (vlm_trim_white_space(line).empty()) return;
    std::vector<std::string_view> pieces;
    bool quoted = false, escaped = false;
    int angle = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quoted) {
        if (escaped) escaped = false;
        else if (c == '\\') escaped = true;
        else if (c == '"') quoted = false;
      } else if (c == '"') {
        quoted = true;
      } else if (c == '<') {
        ++angle;
      } else if (c == '>' && angle > 0) {
        --angle;
      } else if (c == ',' && angle == 0) {
        pieces.push_back(std::string_view(line).substr(start, i - start));
        start = i + 1;
      }
    }
    pieces.push_back(std::string_view(line).substr(start));
    if (quoted || angle != 0) {  // unbalanced: cut at every comma
      pieces.clear();
      start = 0;
      for (std::size_t comma = line.find(','); comma != std::string::npos; comma = line.find(',', start)) {
        pieces.push_back(std::string_view(line).substr(start, comma - start));
        start = comma + 1;
      }
      pieces.push_back(std::string_view(line).substr(start));
    }
    for (const std::string_view piece : pieces)
      if (const auto address = mail_and_name(piece)) use(address->first, address->second);
  }

  // The ids of a References or In-Reply-To value: split at commas and white space, without
  // angle brackets, each once.
  static std::vector<std::string> message_id_texts(std::string_view value) {
    auto separates = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::vector<std::string> texts;
    std::size_t start = 0;
    while (start < value.size()) {
      while (start < value.size() && separates(value[start])) ++start;
      std::size_t end = start;
      while (end < value.size() && !separates(value[end])) ++end;
      std::string text;
      for (const char c : value.substr(start, end - start))
        if (c != '<' && c != '>') text += c;
      if (!text.empty() && std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
      start = end;
    }
    return texts;
  }

  // The Message-ID record of the text, made when there is none; `owner`, when not 0, is the
  // message whose own id it is.
  std::int64_t record(const std::string& text, std::int64_t owner, std::int64_t now) {
    bind_text(find_record_, 1, text);
    std::int64_t id = 0, current_owner = 0;
    if (sqlite3_step(find_record_) == SQLITE_ROW) {
      id = sqlite3_column_int64(find_record_, 0);
      current_owner = sqlite3_column_int64(find_record_, 1);
    }
    sqlite3_reset(find_record_);
    if (!id) {
      id = ++records_.last;
      bind_base(record_, id, now);
      bind_text(record_, 5, text);
      if (owner) {
        sqlite3_bind_int64(record_, 6, owner);
      } else {
        sqlite3_bind_null(record_, 6);
      }
      run(record_);
    } else if (owner && owner != current_owner) {
      sqlite3_bind_int64(record_owner_, 1, owner);
      sqlite3_bind_int64(record_owner_, 2, now);
      sqlite3_bind_int64(record_owner_, 3, id);
      run(record_owner_);
    }
    return id;
  }

  sqlite3* db_;
  std::int64_t account_;
  std::unordered_map<std::string, std::int64_t> folders_;  // the first folder of each label id
  std::int64_t all_mail_ = 0;
  Sequence messages_{"VLMMessage"}, threads_{"VLMThread"}, rows_{"VLMThreadSort"}, addresses_{"VLMAddress"},
      records_{"VLMMessageId"};

  sqlite3_stmt* begin_ = prepare(db_, "BEGIN IMMEDIATE");
  sqlite3_stmt* commit_ = prepare(db_, "COMMIT");
  sqlite3_stmt* find_message_ = prepare(db_, "SELECT id FROM VLMMessage WHERE account = ? AND gmailMessageId = ? LIMIT 1");
  sqlite3_stmt* find_thread_ = prepare(db_,
      "SELECT id, date, internal_date, is_thread_spam, is_thread_trash FROM VLMThread WHERE account = ? AND "
      "gmailThreadId = ? LIMIT 1");
  sqlite3_stmt* thread_ = prepare(db_,
      "INSERT INTO VLMThread (id, kind, zguid, createDate, updateDate, all_is_local_draft, date, gmailThreadId, "
      "has_local_draft, internal_date, is_thread_spam, is_thread_trash, keep, search_index, search_online, temp, threadId, "
      "account) VALUES (?1, 0, ?2, ?3, ?4, 0, ?5, ?6, 0, ?7, ?8, ?9, 0, 0, 0, 0, ?10, ?11)");
  sqlite3_stmt* thread_update_ = prepare(db_,
      "UPDATE VLMThread SET date = ?, internal_date = ?, is_thread_spam = ?, is_thread_trash = ?, all_is_local_draft = 0, "
      "updateDate = ? WHERE id = ?");
  sqlite3_stmt* thread_rows_ = prepare(db_, "SELECT id, folder, date, inverse_date FROM VLMThreadSort WHERE thread = ?");
  sqlite3_stmt* row_ = prepare(db_,
      "INSERT INTO VLMThreadSort (id, kind, zguid, createDate, updateDate, action_removed, date, day, internal_date, "
      "inverse_date, inverse_day, inverse_internal_date, folder, thread, message, inverse_message) "
      "VALUES (?1, 0, ?2, ?3, ?4, 0, ?5, ?6, ?7, ?5, ?6, ?7, ?8, ?9, ?10, ?10)");
  sqlite3_stmt* row_newest_ = prepare(db_,
      "UPDATE VLMThreadSort SET message = ?1, date = ?2, day = ?3, internal_date = coalesce(?4, internal_date), "
      "updateDate = ?5 WHERE id = ?6");
  sqlite3_stmt* row_oldest_ = prepare(db_,
      "UPDATE VLMThreadSort SET inverse_message = ?1, inverse_date = ?2, inverse_day = ?3, "
      "inverse_internal_date = coalesce(?4, inverse_internal_date), updateDate = ?5 WHERE id = ?6");
  sqlite3_stmt* find_address_ = prepare(db_, "SELECT id FROM VLMAddress WHERE uniqueAddressId = ? LIMIT 1");
  sqlite3_stmt* address_ = prepare(db_,
      "INSERT INTO VLMAddress (id, kind, zguid, createDate, updateDate, addressType, firstName, lastName, fullName, mail, "
      "uniqueAddressId) VALUES (?1, 0, ?2, ?3, ?4, 0, ?5, ?6, ?7, ?8, ?9)");
  sqlite3_stmt* find_record_ = prepare(db_, "SELECT id, message FROM VLMMessageId WHERE messageId = ? LIMIT 1");
  sqlite3_stmt* record_ = prepare(db_,
      "INSERT INTO VLMMessageId (id, kind, zguid, createDate, updateDate, messageId, message) VALUES (?, 0, ?, ?, ?, ?, ?)");
  sqlite3_stmt* record_owner_ = prepare(db_, "UPDATE VLMMessageId SET message = ?, updateDate = ? WHERE id = ?");
  sqlite3_stmt* message_ = prepare(db_,
      "INSERT INTO VLMMessage (id, kind, zguid, createDate, updateDate, attachmentCount, attachmentDownloadedCount, "
      "attachmentExternalCount, attachmentInternalCount, date, flagged, gmailId, gmailMessageId, gmailThreadId, "
      "historyId, html, iconFetched, internal_date, local_deleted_draft, local_draft, local_editing_draft, messageType, "
      "opened, sent, size, snippet, spam, starred, subject, temp, text, threadId, trash, unread, account, \"from\", "
      "thread) VALUES (?1, 0, ?2, ?3, ?4, 0, 0, 0, 0, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 0, ?12, 0, 0, 0, 1, 0, ?13, ?14, ?15, "
      "?16, ?17, ?18, 0, ?19, ?20, ?21, ?22, ?23, ?24, ?25)");
  Link message_folders_, thread_folders_, to_, cc_, bcc_, reply_to_, references_, in_reply_to_;
};

}  // namespace nova::bench
