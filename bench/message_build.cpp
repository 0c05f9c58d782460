// Message building on the sync's road: 10,000 Gmail messages, already read from JSON (two
// addresses, two references, two labels, one text body each, every message its own thread),
// through VLMMessageUtility::create_messages (create_message for a bunch) in transactions of
// 10, as the message fetch stores its bunches; beside it, in the same run, the same work through
// plain SQLite prepared statements into the same schema, also 10 messages per transaction: the
// lookups create_message makes first (stored copy, addresses, Message-ID records, thread) and
// the rows it leaves (thread, two addresses, three Message-ID records, the message with its
// body, three sort rows and the join rows), and once a transaction the new update date of the
// rows that gained messages and threads (the three folders and the account), as the store stamps
// every row it saves. Counters: messages per second; the engine's rate as
// a share of the plain one is printed at the end (with --benchmark_repetitions, the share of the
// two medians; --benchmark_enable_random_interleaving=true alternates the two sides' runs, so that
// a change of the machine's load falls on both). Before each run the bench folder is synced, so
// that no run pays for the write-back of an earlier one.
#include "Platform/Data/Stack.h"
#include "Platform/Data/Uuid.h"
#include "Platform/Google/Base64Url.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Model/VLMStoreModel.h"
#include "Store/Setup/VLMStoreStack.h"
#include "Sync/Messages/VLMMessageUtility.h"
#include "support/RawSqlite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <tuple>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace nova::data;
using namespace nova::bench;
namespace fs = std::filesystem;

constexpr int message_count = 10'000;
constexpr int batch = 10;

fs::path bench_folder() {
  static const fs::path folder = [] {
    fs::path p = fs::temp_directory_path() / ("nova-bench-message-build-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
  }();
  return folder;
}

// Writes out what earlier runs left in the page cache, so that the kernel's write-back of their
// files does not fall into the next timed run (of either side).
void settle_disk() {
  const int fd = ::open(bench_folder().c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

std::shared_ptr<KeyProvider> bench_keys() {
  StoreKey key;
  key.fill(1);
  return std::make_shared<FixedKeyProvider>(key);
}

std::string hex_id(int i) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", 0x18c0000000000000ULL + static_cast<unsigned long long>(i) * 7919);
  return hex;
}

// What one message carries, as the JSON reader leaves it.
struct MessageText {
  std::string id, subject, snippet, from_name, from_mail, to_name, to_mail, message_id, ref_a, ref_b, body;
  std::int64_t internal_ms;
};

MessageText message_text(int i) {
  const std::string n = std::to_string(i);
  MessageText m;
  m.id = hex_id(i);
  m.subject = "Quarterly report " + n + ": numbers and plans";
  m.snippet = "Hello team, please find the figures for this quarter attached; the summary follows below " + n;
  m.from_name = "Sender " + n;
  m.from_mail = "sender" + n + "@example.com";
  m.to_name = "Recipient " + n;
  m.to_mail = "rcpt" + n + "@example.org";
  m.message_id = "m" + n + "@example.com";
  m.ref_a = "root" + n + "@example.com";
  m.ref_b = "reply" + n + "@example.com";
  m.body = "Hello team,\r\n\r\nplease find the figures for this quarter below.\r\n\r\nRegards, sender " + n + "\r\n";
  m.internal_ms = 1'600'000'000'000LL + static_cast<std::int64_t>(i) * 60'000;
  return m;
}

VLMGmailMessage gmail_message(int i) {
  const MessageText m = message_text(i);
  VLMGmailMessage g;
  g.id = m.id;
  g.thread_id = m.id;
  g.label_ids = std::vector<std::string>{"INBOX", "UNREAD"};
  g.snippet = m.snippet;
  g.history_id = 1'000'000 + static_cast<std::uint64_t>(i);
  g.internal_date = m.internal_ms;
  g.size_estimate = 4096 + i % 1000;
  VLMGmailMessagePart payload;
  payload.mime_type = "text/plain";
  payload.headers = {{"From", m.from_name + " <" + m.from_mail + ">"},
                     {"To", m.to_name + " <" + m.to_mail + ">"},
                     {"Subject", m.subject},
                     {"Date", "Sun, 13 Sep 2020 12:26:40 +0000"},
                     {"Message-ID", "<" + m.message_id + ">"},
                     {"References", "<" + m.ref_a + "> <" + m.ref_b + ">"},
                     {"Content-Type", "text/plain; charset=utf-8"}};
  payload.body = VLMGmailMessagePart::Body{std::nullopt, static_cast<std::int64_t>(m.body.size()),
                                           nova::google::base64url_encode(m.body, true)};
  g.payload = std::move(payload);
  return g;
}

void BM_CreateMessage10kInTransactionsOf10(benchmark::State& state) {
  std::vector<VLMGmailMessage> messages;
  messages.reserve(message_count);
  for (int i = 0; i < message_count; ++i) messages.push_back(gmail_message(i));
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path file = bench_folder() / "engine.sqlite";
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    settle_disk();
    auto stack = vlm_open_store_stack(file, bench_keys());
    ObjectId account_id;
    stack->perform_sync([&](Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(std::string("me@example.com"));
      account.set_accountType(raw_value(account_type::gmail));
      account.set_accountState(raw_value(account_state::enabled));
      for (const auto& [label, type] : std::vector<std::pair<std::string, folder_type>>{
               {"INBOX", folder_type::inbox}, {"UNREAD", folder_type::unread}, {"ALL MAIL", folder_type::all_mail}}) {
        VLMFolder folder = VLMFolder::create(t);
        folder.set_gmailLabelId(label);
        folder.set_path(label);
        folder.set_folderType(raw_value(type));
        folder.set_account(account);
      }
      account_id = account.object_id();
    });
    state.ResumeTiming();
    for (int first = 0; first < message_count; first += batch) {
      stack->perform_sync([&](Transaction& t) {
        const VLMAccount account(t.object(account_id));
        const std::span<const VLMGmailMessage> bunch(messages.data() + first, batch);
        for (const VLMMessage& message : VLMMessageUtility::create_messages(bunch, account, std::nullopt, t))
          if (!message) std::abort();
      });
    }
    // Closing folds the log into the file; the plain side closes untimed too.
    state.PauseTiming();
    stack.reset();
    state.ResumeTiming();
  }
  state.counters["messages_per_s"] =
      benchmark::Counter(static_cast<double>(message_count) * state.iterations(), benchmark::Counter::kIsRate);
}

// The same rows with hand-written statements into the same schema (made by a stack, then closed).
void BM_PlainSqliteInsertOfTheSameRows(benchmark::State& state) {
  const Model& model = vlm_store_model();
  auto join_of = [&](const char* entity, const char* relationship) {
    const Relationship& r = *model.entity_ref(entity).relationship(relationship);
    // Whether the owner's id goes into "source".
    return std::make_pair(r.join->name, r.join_source);
  };
  const auto [message_folders, folders_owner_source] = join_of("VLMMessage", "folders");
  const auto [message_to, to_owner_source] = join_of("VLMMessage", "to");
  const auto [message_references, references_owner_source] = join_of("VLMMessage", "references");
  const auto [thread_folders, thread_folders_owner_source] = join_of("VLMThread", "folders");
  const std::vector<MessageText> texts = [] {
    std::vector<MessageText> all;
    for (int i = 0; i < message_count; ++i) all.push_back(message_text(i));
    return all;
  }();

  for (auto _ : state) {
    state.PauseTiming();
    const fs::path file = bench_folder() / "plain.sqlite";
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    settle_disk();
    vlm_open_store_stack(file, bench_keys()).reset();
    sqlite3* db = open_raw_store(file);
    // Account 1 with folders 1 (INBOX), 2 (UNREAD) and 3 (All Mail), as on the engine's side.
    sqlite3_exec(db,
                 "INSERT INTO VLMAccount (id, kind, mail, accountType, accountState) VALUES (1, 0, 'me@example.com', 2, 1);"
                 "INSERT INTO VLMFolder (id, kind, gmailLabelId, folderType, account) VALUES "
                 "(1, 0, 'INBOX', 1, 1), (2, 0, 'UNREAD', 7, 1), (3, 0, 'ALL MAIL', 50, 1)",
                 nullptr, nullptr, nullptr);
    // The lookups create_message makes before it writes: the stored copy, the two addresses, the
    // Message-ID records and the thread (none of them there).
    sqlite3_stmt* find_message =
        prepare(db, "SELECT id FROM VLMMessage WHERE account = 1 AND gmailMessageId = ? LIMIT 1");
    sqlite3_stmt* find_address = prepare(db, "SELECT id FROM VLMAddress WHERE uniqueAddressId = ? LIMIT 1");
    sqlite3_stmt* find_message_ids = prepare(db, "SELECT id, messageId FROM VLMMessageId WHERE messageId IN (?, ?, ?)");
    sqlite3_stmt* find_thread = prepare(db, "SELECT id FROM VLMThread WHERE account = 1 AND gmailThreadId = ? LIMIT 1");
    sqlite3_stmt* thread = prepare(db,
        "INSERT INTO VLMThread (id, kind, zguid, createDate, updateDate, gmailThreadId, threadId, date, internal_date, "
        "account, all_is_local_draft, has_local_draft, is_thread_spam, is_thread_trash, keep, search_index, "
        "search_online, temp) VALUES (?,0,?,?,?,?,?,?,?,1,0,0,0,0,0,0,0,0)");
    sqlite3_stmt* address = prepare(db,
        "INSERT INTO VLMAddress (id, kind, zguid, createDate, updateDate, mail, fullName, firstName, lastName, "
        "uniqueAddressId, addressType) VALUES (?,0,?,?,?,?,?,?,?,?,0)");
    sqlite3_stmt* message_id = prepare(db,
        "INSERT INTO VLMMessageId (id, kind, zguid, createDate, updateDate, messageId, message) VALUES (?,0,?,?,?,?,?)");
    sqlite3_stmt* message = prepare(db,
        "INSERT INTO VLMMessage (id, kind, zguid, createDate, updateDate, gmailMessageId, gmailId, gmailThreadId, "
        "threadId, historyId, subject, snippet, date, internal_date, size, unread, messageType, account, thread, "
        "\"from\", text, html, attachmentCount, attachmentDownloadedCount, attachmentExternalCount, "
        "attachmentInternalCount, flagged, iconFetched, local_deleted_draft, local_draft, local_editing_draft, opened, "
        "sent, spam, starred, temp, trash) VALUES (?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,1,1,1,?,?,?,'',0,0,0,0,0,0,0,0,0,0,0,0,0,0,0)");
    sqlite3_stmt* row = prepare(db,
        "INSERT INTO VLMThreadSort (id, kind, zguid, createDate, updateDate, date, internal_date, inverse_date, "
        "inverse_internal_date, day, inverse_day, folder, thread, message, inverse_message, action_removed, "
        "trigger_date) VALUES (?,0,?,?,?,?,?,?,?,20200913,20200913,?,?,?,?,0,?)");
    auto link = [&](const std::string& join) {
      return prepare(db, "INSERT INTO \"" + join + "\" (source, target) VALUES (?, ?)");
    };
    sqlite3_stmt* stamp_folders = prepare(db, "UPDATE VLMFolder SET updateDate = ? WHERE id IN (1, 2, 3)");
    sqlite3_stmt* stamp_account = prepare(db, "UPDATE VLMAccount SET updateDate = ? WHERE id = 1");
    sqlite3_stmt* folder_link = link(message_folders);
    sqlite3_stmt* to_link = link(message_to);
    sqlite3_stmt* reference_link = link(message_references);
    sqlite3_stmt* thread_folder_link = link(thread_folders);
    state.ResumeTiming();

    auto add_link = [&](sqlite3_stmt* stmt, bool owner_source, std::int64_t owner, std::int64_t member) {
      sqlite3_bind_int64(stmt, owner_source ? 1 : 2, owner);
      sqlite3_bind_int64(stmt, owner_source ? 2 : 1, member);
      run(stmt);
    };
    std::int64_t address_id = 0, record_id = 0, row_id = 0;
    for (int first = 0; first < message_count; first += batch) {
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      for (int i = first; i < first + batch; ++i) {
        const MessageText& m = texts[i];
        const std::int64_t date = date_to_stored(date_from_stored(1'600'000'000'000'000LL));
        const std::int64_t internal = m.internal_ms / 1000 * 1'000'000;
        const std::int64_t now = date_to_stored(now_date());
        const std::int64_t id = i + 1;
        const std::uint64_t numeric = std::stoull(m.id, nullptr, 16);
        // An address's key is its mail and its name in lower case; its name splits at the first space.
        auto key_of = [](const std::string& mail, const std::string& name) {
          std::string key = mail + "_" + name;
          for (size_t c = mail.size() + 1; c < key.size(); ++c)
            key[c] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[c])));
          return key;
        };
        const std::string from_key = key_of(m.from_mail, m.from_name), to_key = key_of(m.to_mail, m.to_name);
        bind_text(find_message, 1, m.id);
        if (rows_of(find_message) != 0) std::abort();
        for (const std::string* key : {&from_key, &to_key}) {
          bind_text(find_address, 1, *key);
          if (rows_of(find_address) != 0) std::abort();
        }
        bind_text(find_message_ids, 1, m.message_id);
        bind_text(find_message_ids, 2, m.ref_a);
        bind_text(find_message_ids, 3, m.ref_b);
        if (rows_of(find_message_ids) != 0) std::abort();
        bind_text(find_thread, 1, m.id);
        if (rows_of(find_thread) != 0) std::abort();
        bind_base(thread, id, now);
        bind_text(thread, 5, m.id);
        sqlite3_bind_int64(thread, 6, decimal_to_stored(numeric));
        sqlite3_bind_int64(thread, 7, date);
        sqlite3_bind_int64(thread, 8, internal);
        run(thread);
        const std::int64_t from_id = ++address_id, to_id = ++address_id;
        for (const auto& [aid, mail, name, key] : {std::tuple{from_id, &m.from_mail, &m.from_name, &from_key},
                                                   std::tuple{to_id, &m.to_mail, &m.to_name, &to_key}}) {
          bind_base(address, aid, now);
          bind_text(address, 5, *mail);
          const size_t space = name->find(' ');
          bind_text(address, 6, *name);
          sqlite3_bind_text(address, 7, name->data(), static_cast<int>(space), SQLITE_STATIC);
          sqlite3_bind_text(address, 8, name->data() + space + 1, static_cast<int>(name->size() - space - 1),
                            SQLITE_STATIC);
          bind_text(address, 9, *key);
          run(address);
        }
        bind_base(message, id, now);
        bind_text(message, 5, m.id);
        sqlite3_bind_int64(message, 6, decimal_to_stored(numeric));
        bind_text(message, 7, m.id);
        sqlite3_bind_int64(message, 8, decimal_to_stored(numeric));
        sqlite3_bind_int64(message, 9, decimal_to_stored(1'000'000 + static_cast<std::uint64_t>(i)));
        bind_text(message, 10, m.subject);
        bind_text(message, 11, m.snippet);
        sqlite3_bind_int64(message, 12, date);
        sqlite3_bind_int64(message, 13, internal);
        sqlite3_bind_int64(message, 14, 4096 + i % 1000);
        sqlite3_bind_int64(message, 15, id);
        sqlite3_bind_int64(message, 16, from_id);
        bind_text(message, 17, m.body);
        run(message);
        for (const std::string* record : {&m.message_id, &m.ref_a, &m.ref_b}) {
          bind_base(message_id, ++record_id, now);
          bind_text(message_id, 5, *record);
          if (record == &m.message_id) {
            sqlite3_bind_int64(message_id, 6, id);
          } else {
            sqlite3_bind_null(message_id, 6);
            add_link(reference_link, references_owner_source, id, record_id);
          }
          run(message_id);
        }
        add_link(to_link, to_owner_source, id, to_id);
        for (std::int64_t folder : {1, 2}) {
          add_link(folder_link, folders_owner_source, id, folder);
          add_link(thread_folder_link, thread_folders_owner_source, id, folder);
        }
        for (std::int64_t folder : {1, 2, 3}) {
          bind_base(row, ++row_id, now);
          // All Mail's row carries no internal dates.
          for (int k = 5; k <= 8; ++k) {
            if (k % 2) {
              sqlite3_bind_int64(row, k, date);
            } else if (folder == 3) {
              sqlite3_bind_null(row, k);
            } else {
              sqlite3_bind_int64(row, k, internal);
            }
          }
          sqlite3_bind_int64(row, 9, folder);
          sqlite3_bind_int64(row, 10, id);
          sqlite3_bind_int64(row, 11, id);
          sqlite3_bind_int64(row, 12, id);
          sqlite3_bind_int64(row, 13, now);
          run(row);
        }
      }
      const std::int64_t stamp = date_to_stored(now_date());
      for (sqlite3_stmt* stmt : {stamp_folders, stamp_account}) {
        sqlite3_bind_int64(stmt, 1, stamp);
        run(stmt);
      }
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.PauseTiming();
    for (sqlite3_stmt* stmt : {find_message, find_address, find_message_ids, find_thread, thread, address, message_id,
                               message, row, folder_link, to_link, reference_link, thread_folder_link, stamp_folders,
                               stamp_account})
      sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.counters["messages_per_s"] =
      benchmark::Counter(static_cast<double>(message_count) * state.iterations(), benchmark::Counter::kIsRate);
}

// The share is worked out from the rates the benchmarks report: with --benchmark_repetitions
// from the median rows of both cases, otherwise from their single runs.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  struct Rate {
    double per_second = 0;
    std::int64_t repetitions = 0;  // of the median it is, 0: a single run
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) take(run);
    ConsoleReporter::ReportRuns(runs);
  }

  Rate engine, plain;

 private:
  void take(const Run& run) {
    if (run.error_occurred) return;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type == Run::RT_Aggregate && !median) return;
    const auto counter = run.counters.find("messages_per_s");
    if (counter == run.counters.end()) return;
    const std::string name = run.benchmark_name();
    Rate* rate = name.find("CreateMessage") != std::string::npos ? &engine
                 : name.find("PlainSqlite") != std::string::npos  ? &plain
                                                                  : nullptr;
    // A median, once there, is what the case's rate is; single repetitions come before it.
    if (!rate || (rate->repetitions > 0 && !median)) return;
    *rate = {counter->second.value, median ? run.repetitions : 0};
  }
};

BENCHMARK(BM_CreateMessage10kInTransactionsOf10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSqliteInsertOfTheSameRows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const RateReporter::Rate engine = reporter.engine, plain = reporter.plain;
  if (engine.per_second > 0 && plain.per_second > 0) {
    const std::string of = engine.repetitions > 0 && plain.repetitions > 0
                               ? "medians of " + std::to_string(engine.repetitions) + " and " +
                                     std::to_string(plain.repetitions) + " repetitions"
                               : "one run each";
    std::printf("create_message: %.0f messages/s, plain SQLite: %.0f messages/s, share %.1f%% (%s)\n",
                engine.per_second, plain.per_second, 100.0 * engine.per_second / plain.per_second, of.c_str());
  }
  // NOVA_BENCH_KEEP=1 keeps the store files for a look inside.
  if (!std::getenv("NOVA_BENCH_KEEP")) {
    std::error_code ec;
    fs::remove_all(bench_folder(), ec);
  }
  return 0;
}
