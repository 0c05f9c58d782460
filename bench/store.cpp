// The store engine on the message list's road:
// - insert 100,000 messages, each with its thread, two addresses, two folder links and a sort
//   row, in transactions of 100 (through the entity classes, as synchronisation does);
// - the same rows through plain SQLite prepared statements into the same schema, for scale;
// - fetch the newest 20 sort rows of one folder with their thread, message and sender loaded.
// Counters: messages per second, and the file size per message after the insert.
#include "Platform/Data/Stack.h"
#include "Platform/Data/Uuid.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Model/VLMStoreModel.h"
#include "Store/Setup/VLMStoreStack.h"
#include "support/MessageFixture.h"
#include "support/RawSqlite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace nova::data;
using namespace nova::bench;
using namespace nova::test;
namespace fs = std::filesystem;

constexpr int message_count = 100'000;
constexpr int batch = 100;

fs::path bench_folder() {
  static const fs::path folder = [] {
    fs::path p = fs::temp_directory_path() / ("nova-bench-store-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
  }();
  return folder;
}

// The size of the store file once its log is folded into it.
std::uintmax_t store_size(const fs::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

std::shared_ptr<KeyProvider> bench_keys() {
  StoreKey key;
  key.fill(1);
  return std::make_shared<FixedKeyProvider>(key);
}

Store& engine_store() {
  static Store store = make_fixture_account(vlm_open_store_stack(bench_folder() / "engine.sqlite", bench_keys()));
  return store;
}

void BM_EngineInsert100kMessages(benchmark::State& state) {
  Store& s = engine_store();
  for (auto _ : state) {
    for (int first = 0; first < message_count; first += batch) insert_with_engine(s, first, batch);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * message_count);
  state.counters["messages_per_s"] =
      benchmark::Counter(static_cast<double>(message_count) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["bytes_per_message"] =
      static_cast<double>(store_size(s.stack->file())) / (static_cast<double>(message_count) * state.iterations());
}
BENCHMARK(BM_EngineInsert100kMessages)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows with hand-written statements into the same schema (made by a stack, then closed).
void BM_PlainSqliteInsert100kMessages(benchmark::State& state) {
  const fs::path file = bench_folder() / "plain.sqlite";
  const Model& model = vlm_store_model();
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
  vlm_open_store_stack(file, bench_keys()).reset();
  sqlite3* db = open_raw_store(file);
  const std::string folders_join = model.entity_ref("VLMMessage").relationship("folders")->join->name;
  const bool folder_is_source = !model.entity_ref("VLMMessage").relationship("folders")->join_source;
  const std::string to_join = model.entity_ref("VLMMessage").relationship("to")->join->name;
  const bool address_is_source = !model.entity_ref("VLMMessage").relationship("to")->join_source;
  sqlite3_stmt* thread = prepare(db,
      "INSERT INTO VLMThread (id, kind, zguid, createDate, updateDate, gmailThreadId, threadId, date, internal_date, "
      "account) VALUES (?,0,?,?,?,?,?,?,?,1)");
  sqlite3_stmt* address = prepare(db,
      "INSERT INTO VLMAddress (id, kind, zguid, createDate, updateDate, mail, fullName, uniqueAddressId) "
      "VALUES (?,0,?,?,?,?,?,?)");
  sqlite3_stmt* message = prepare(db,
      "INSERT INTO VLMMessage (id, kind, zguid, createDate, updateDate, gmailMessageId, gmailId, gmailThreadId, "
      "threadId, historyId, subject, snippet, date, internal_date, size, unread, messageType, account, thread, \"from\") "
      "VALUES (?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,1,1,1,?,?)");
  sqlite3_stmt* folder_link = prepare(db, "INSERT INTO " + folders_join + " (source, target) VALUES (?, ?)");
  sqlite3_stmt* to_link = prepare(db, "INSERT INTO " + to_join + " (source, target) VALUES (?, ?)");
  sqlite3_stmt* row = prepare(db,
      "INSERT INTO VLMThreadSort (id, kind, zguid, createDate, updateDate, date, internal_date, inverse_date, day, "
      "inverse_day, folder, thread, message, inverse_message) VALUES (?,0,?,?,?,?,?,?,20200913,20200913,1,?,?,?)");
  for (auto _ : state) {
    std::int64_t address_id = 0;
    for (int first = 0; first < message_count; first += batch) {
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      for (int i = first; i < first + batch; ++i) {
        const MessageText m = message_text(i);
        const std::int64_t date = date_to_stored(message_date(i));
        const std::int64_t now = date_to_stored(now_date());
        const std::int64_t id = i + 1;
        bind_base(thread, id, now);
        bind_text(thread, 5, m.gmail_id);
        sqlite3_bind_int64(thread, 6, decimal_to_stored(m.numeric_id));
        sqlite3_bind_int64(thread, 7, date);
        sqlite3_bind_int64(thread, 8, date);
        run(thread);
        const std::int64_t from_id = ++address_id;
        const std::string from_key = m.from_mail + "_" + m.from_name;
        bind_base(address, from_id, now);
        bind_text(address, 5, m.from_mail);
        bind_text(address, 6, m.from_name);
        bind_text(address, 7, from_key);
        run(address);
        const std::int64_t to_id = ++address_id;
        const std::string to_key = m.to_mail + "_" + m.to_name;
        bind_base(address, to_id, now);
        bind_text(address, 5, m.to_mail);
        bind_text(address, 6, m.to_name);
        bind_text(address, 7, to_key);
        run(address);
        bind_base(message, id, now);
        bind_text(message, 5, m.gmail_id);
        sqlite3_bind_int64(message, 6, decimal_to_stored(m.numeric_id));
        bind_text(message, 7, m.gmail_id);
        sqlite3_bind_int64(message, 8, decimal_to_stored(m.numeric_id));
        sqlite3_bind_int64(message, 9, decimal_to_stored(1'000'000 + static_cast<std::uint64_t>(i)));
        bind_text(message, 10, m.subject);
        bind_text(message, 11, m.snippet);
        sqlite3_bind_int64(message, 12, date);
        sqlite3_bind_int64(message, 13, date);
        sqlite3_bind_int64(message, 14, 4096 + i % 1000);
        sqlite3_bind_int64(message, 15, id);
        sqlite3_bind_int64(message, 16, from_id);
        run(message);
        for (std::int64_t f : {1, 2}) {
          sqlite3_bind_int64(folder_link, folder_is_source ? 1 : 2, f);
          sqlite3_bind_int64(folder_link, folder_is_source ? 2 : 1, id);
          run(folder_link);
        }
        sqlite3_bind_int64(to_link, address_is_source ? 1 : 2, to_id);
        sqlite3_bind_int64(to_link, address_is_source ? 2 : 1, id);
        run(to_link);
        bind_base(row, id, now);
        sqlite3_bind_int64(row, 5, date);
        sqlite3_bind_int64(row, 6, date);
        sqlite3_bind_int64(row, 7, date);
        sqlite3_bind_int64(row, 8, id);
        sqlite3_bind_int64(row, 9, id);
        sqlite3_bind_int64(row, 10, id);
        run(row);
      }
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
  }
  for (sqlite3_stmt* stmt : {thread, address, message, folder_link, to_link, row}) sqlite3_finalize(stmt);
  state.counters["messages_per_s"] =
      benchmark::Counter(static_cast<double>(message_count) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["bytes_per_message"] = static_cast<double>(store_size(file)) / message_count;
  sqlite3_close(db);
}
BENCHMARK(BM_PlainSqliteInsert100kMessages)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The newest 20 rows of the Inbox, with their thread, message and sender loaded, each read once.
// Arg 0: the request is built once and fetched again and again (as a list monitor does);
// arg 1: a new request for every fetch; arg 2: no prefetch (the objects load one by one).
FetchRequest newest_rows_request(const Store& s, bool prefetch) {
  FetchRequest request = VLMThreadSort::request();
  request.where(Key("folder") == s.inbox && Key("action_removed") == 0 && Key("thread.is_thread_trash") == 0 &&
                Key("thread.is_thread_spam") == 0 && Key("message.trash") == 0 && Key("message.spam") == 0)
      .order_by("date", false)
      .limit(20);
  if (prefetch) request.prefetch("thread").prefetch("message").prefetch("message.from");
  return request;
}

void BM_EngineFetchNewest20Rows(benchmark::State& state) {
  Store& s = engine_store();
  const int mode = static_cast<int>(state.range(0));
  const FetchRequest kept = newest_rows_request(s, mode != 2);
  std::size_t chars = 0;
  for (auto _ : state) {
    s.stack->perform_read([&](Transaction& t) {
      const FetchRequest fresh = mode == 1 ? newest_rows_request(s, true) : FetchRequest(VLMThreadSort::entity());
      for (const VLMThreadSort& row : VLMThreadSort::fetch(t, mode == 1 ? fresh : kept)) {
        VLMMessage message = row.message();
        chars += message.subject()->size() + message.snippet()->size() + message.from().mail()->size();
        chars += row.thread().gmailThreadId()->size();
      }
    });
  }
  benchmark::DoNotOptimize(chars);
}
// Shared machines are noisy: each fetch figure is the best of five runs.
double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
BENCHMARK(BM_EngineFetchNewest20Rows)
    ->Arg(0)->Arg(1)->Arg(2)
    ->Repetitions(5)->ComputeStatistics("min", best)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The bare query of those rows (ids only), for scale.
void BM_PlainSqliteNewest20Rows(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2((bench_folder() / "plain.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT r.id, r.message, r.thread FROM VLMThreadSort r JOIN VLMThread t ON t.id = r.thread "
                     "JOIN VLMMessage m ON m.id = r.message WHERE r.folder = ? AND r.action_removed IS NOT 1 AND "
                     "coalesce(t.is_thread_trash, 0) = 0 AND coalesce(m.trash, 0) = 0 ORDER BY r.date DESC LIMIT 20",
                     -1, &stmt, nullptr);
  std::int64_t sum = 0;
  for (auto _ : state) {
    sqlite3_bind_int64(stmt, 1, 1);
    while (sqlite3_step(stmt) == SQLITE_ROW) sum += sqlite3_column_int64(stmt, 1);
    sqlite3_reset(stmt);
  }
  benchmark::DoNotOptimize(sum);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}
BENCHMARK(BM_PlainSqliteNewest20Rows)
    ->Repetitions(5)->ComputeStatistics("min", best)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // NOVA_BENCH_KEEP=1 keeps the store files for a look inside.
  if (!std::getenv("NOVA_BENCH_KEEP")) {
    std::error_code ec;
    fs::remove_all(bench_folder(), ec);
  }
  return 0;
}
