// One ordinary refresh of an Inbox of 10,000 generated threads (25,000 messages, all within one
// day, so that after the first sync of 50 threads the refresh pages every thread), against
// google-fake on loopback, through the refresh request of the cycle (VLMMultiRefreshFolderOperation).
// Counters: stored_messages, client_cpu_ms_per_message (this process's CPU time over the
// refresh, google-fake being another process), rows_per_message (rows the refresh added to the
// store, every table counted; each table's share goes to stderr) and wall_s.
// The raw path of the same run starts from a store after the same first sync and reads the same
// answers, fetched once beforehand (untimed): the thread pages, the minimal threads and the full
// messages. Timed: it parses them with simdjson, looks up the stored copy of each listed message
// and, for those not stored, newest first, ten messages a transaction as the refresh commits
// them, writes with prepared statements the rows the refresh writes (support/RawGmailRows.h says
// which, with the lookups and the decoding they need: thread, address and Message-ID records by
// key, the body decoded, the Date header read, the snippet unescaped). Its counters are
// raw_cpu_ms_per_message and rows_per_message (each table's share to stderr too, to be read
// beside the refresh's: they are the same rows).
// The raw path leaves out what the refresh does besides writing those rows: HTTP (libcurl, the
// batch bodies written and split, the token), the operations and their queues, the comparison of
// each listed page with the stored rows (the check for messages gone from the folder), the
// labels of stored copies compared again, and the folder's own bookkeeping (its message dates
// and totals); and the engine's updateDate on rows that only gain a link.
// NOVA_BENCH_KEEP=1 keeps the stores and google-fake's folder for a look inside.
// A folder of 100,000 threads, its ordinary refresh paging all of them: a page near the end of
// the folder costs what one near its start does (BM_BigFolderPagesCostTheSameAtTheEnd).
// The same refresh under Gmail's per-user quota (15,000 units a minute over a rolling minute),
// the client pacing its calls to that quota as it does against Google: the whole refresh spends
// about 225,000 units (10,000 threads.get at 10, 25,000 messages.get at 5), some seventeen
// minutes at that rate, so its rate is measured over its first two minutes, after which the
// refresh is cancelled. Counters: the units of the calls answered in that stretch per minute of
// it, that as a share of the limit, its calls and 429 answers (batch parts counted one by one),
// from google-fake's request log, and the messages it stored; stop_s is how long the cancelled
// refresh took to end.
#include "Platform/Data/Stack.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Model/VLMStoreModel.h"
#include "Store/Setup/VLMStoreStack.h"
#include "Sync/Refresh/VLMMultiRefreshFolderOperation.h"
#include "support/FakeProcess.h"
#include "support/AliceFake.h"
#include "support/FakeTokenData.h"
#include "support/GoogleClient.h"
#include "support/RawGmailRows.h"
#include "support/RawSqlite.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nova::data::Key;

const std::string mail = "alice@example.org";
const std::string client_id = "nova-bench.apps.example.com";

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Mailbox {
  fs::path folder = fs::temp_directory_path() / ("nova-bench-sync-" + std::to_string(::getpid()));
  std::unique_ptr<nova::test::FakeProcess> fake;
  std::unique_ptr<nova::test::GoogleClient> client;
  std::string token;

  Mailbox() {
    nova::bench::AliceFake started = nova::bench::start_alice_fake(folder, client_id);
    fake = std::move(started.fake);
    client = std::move(started.client);
    // 5,000 threads of three messages and 5,000 of two, within the last day.
    for (const auto& [threads, each, seed] : {std::tuple{5000, 3, 11}, std::tuple{5000, 2, 12}}) {
      client->control("POST", "/_fake/accounts/" + mail + "/generate",
                      {{"threads", threads}, {"messages_per_thread", each}, {"labels", {"INBOX"}},
                       {"span_seconds", 20 * 3600}, {"seed", seed}});
    }
    token = client->token_for(mail);
  }
  ~Mailbox() {
    client.reset();
    fake.reset();
    if (!std::getenv("NOVA_BENCH_KEEP")) fs::remove_all(folder);
  }
};

Mailbox& mailbox() {
  static Mailbox box;
  return box;
}

// A fresh store with alice's account (tokens of the fake) and her Inbox.
std::shared_ptr<nova::data::Stack> fresh_store(const fs::path& file) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
  nova::data::StoreKey key;
  key.fill(0x5A);
  auto stack = vlm_open_store_stack(file, std::make_shared<nova::data::FixedKeyProvider>(key));
  const nova::data::Bytes token_data = nova::bench::fake_token_data(*mailbox().client, mail, client_id);
  stack->perform_sync([&](nova::data::Transaction& t) {
    VLMAccount a = VLMAccount::create(t);
    a.set_mail(mail);
    a.set_accountState(1);
    a.set_accountType(2);
    a.set_tokenData(token_data);
    VLMPathUtility::create_account_path(a);
    VLMFolder inbox = VLMFolder::create(t);
    inbox.set_gmailLabelId(std::string("INBOX"));
    inbox.set_path(std::string("INBOX"));
    inbox.set_folderType(raw_value(folder_type::inbox));
    inbox.set_account(a);
  });
  return stack;
}

std::int64_t stored_messages(nova::data::Stack& stack) {
  return static_cast<std::int64_t>(
      stack.perform_read([](nova::data::Transaction& t) { return t.count(VLMMessage::request()); }));
}

std::shared_ptr<VLMMultiRefreshFolderOperation> start_refresh(nova::OperationQueue& queue, nova::data::Stack& stack,
                                                             const std::string& label_id) {
  const VLMShadowRef<VLMFolder> folder = stack.perform_read([&](nova::data::Transaction& t) {
    return VLMShadowRef<VLMFolder>(VLMFolder::fetch_one(t, VLMFolder::request().where(Key("gmailLabelId") == label_id)));
  });
  auto op = std::make_shared<VLMMultiRefreshFolderOperation>();
  op->multiple_refresh_info = VLMMultipleRefreshInfo::of_folder(folder);
  queue.add_operation(op);
  return op;
}

std::shared_ptr<VLMMultiRefreshFolderOperation> start_inbox_refresh(nova::OperationQueue& queue,
                                                                   nova::data::Stack& stack) {
  return start_refresh(queue, stack, "INBOX");
}

void report_error(const VLMMultiRefreshFolderOperation& op) {
  if (op.error()) std::fprintf(stderr, "refresh: %s\n", op.error()->text().c_str());
}

void refresh_folder(nova::OperationQueue& queue, nova::data::Stack& stack, const std::string& label_id) {
  const auto op = start_refresh(queue, stack, label_id);
  op->wait_until_finished();
  report_error(*op);
}

void refresh_inbox(nova::OperationQueue& queue, nova::data::Stack& stack) { refresh_folder(queue, stack, "INBOX"); }

// The rows each table gained from `before` to `after`.
std::map<std::string, std::int64_t> rows_added(const std::map<std::string, std::int64_t>& before,
                                               const std::map<std::string, std::int64_t>& after) {
  std::map<std::string, std::int64_t> added;
  for (const auto& [table, rows] : after) {
    const auto was = before.find(table);
    if (const std::int64_t more = rows - (was == before.end() ? 0 : was->second); more != 0) added[table] = more;
  }
  return added;
}

std::int64_t total_of(const std::map<std::string, std::int64_t>& rows) {
  std::int64_t total = 0;
  for (const auto& [table, count] : rows) total += count;
  return total;
}

// The rows per message each table gained, to stderr: the refresh's and the raw path's can be
// compared table by table.
void print_rows_per_message(const char* who, const std::map<std::string, std::int64_t>& added, std::int64_t messages) {
  std::fprintf(stderr, "%s, rows per stored message:", who);
  for (const auto& [table, rows] : added)
    std::fprintf(stderr, " %s %.3f", table.c_str(), messages > 0 ? static_cast<double>(rows) / static_cast<double>(messages) : 0);
  std::fprintf(stderr, "\n");
}

// A fresh store after its first sync of the Inbox (50 threads), as the ordinary refresh finds it.
std::shared_ptr<nova::data::Stack> store_after_first_sync(nova::OperationQueue& queue, const fs::path& file) {
  auto stack = fresh_store(file);
  nova::data::Stack::set_default_stack(stack);
  refresh_inbox(queue, *stack);
  nova::data::Stack::set_default_stack(nullptr);
  return stack;
}

struct RefreshFigures {
  std::int64_t stored_messages = 0;
  std::map<std::string, std::int64_t> added_rows;  // by table
  double cpu_s = 0, wall_s = 0;
};

// One iteration: a fresh store and its first sync, then `prepare` (both untimed), then the timed
// ordinary refresh that pages every thread, run by `refresh(queue, stack)` (to its end unless
// told otherwise).
template <typename Prepare, typename Refresh>
RefreshFigures first_sync_then_ordinary_refresh(benchmark::State& state, nova::OperationQueue& queue,
                                                Prepare&& prepare, Refresh&& refresh) {
  state.PauseTiming();
  const fs::path file = mailbox().folder / "NovaOSX.sqlite";
  auto stack = store_after_first_sync(queue, file);
  nova::data::Stack::set_default_stack(stack);
  const std::int64_t before = stored_messages(*stack);
  const auto rows_before = nova::bench::rows_by_table(file);
  prepare();
  state.ResumeTiming();
  const double cpu = cpu_seconds();
  const auto wall = std::chrono::steady_clock::now();
  refresh(queue, *stack);
  RefreshFigures figures;
  figures.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  figures.cpu_s = cpu_seconds() - cpu;
  state.PauseTiming();
  figures.stored_messages = stored_messages(*stack) - before;
  figures.added_rows = rows_added(rows_before, nova::bench::rows_by_table(file));
  nova::data::Stack::set_default_stack(nullptr);
  stack.reset();
  state.ResumeTiming();
  return figures;
}

void BM_OrdinaryRefreshPagesEveryThread(benchmark::State& state) {
  mailbox();
  nova::OperationQueue queue{"bench_sync", 4};
  for (auto _ : state) {
    const RefreshFigures figures = first_sync_then_ordinary_refresh(state, queue, [] {}, refresh_inbox);
    const auto stored = static_cast<double>(figures.stored_messages);
    state.counters["stored_messages"] = stored;
    state.counters["client_cpu_ms_per_message"] = stored > 0 ? figures.cpu_s * 1e3 / stored : 0;
    state.counters["rows_per_message"] = stored > 0 ? static_cast<double>(total_of(figures.added_rows)) / stored : 0;
    print_rows_per_message("refresh", figures.added_rows, figures.stored_messages);
    state.counters["wall_s"] = figures.wall_s;
  }
}
BENCHMARK(BM_OrdinaryRefreshPagesEveryThread)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---- The refresh under Gmail's per-user quota -------------------------------------------------

// Gmail's per-user rate, 250 units a second.
constexpr int quota_units_per_minute = 15'000;

// The units of the Gmail methods a refresh calls, as google-fake charges them.
int units_of(const std::string& api_method) {
  static const std::map<std::string, int> units = {
      {"gmail.users.labels.get", 1},     {"gmail.users.labels.list", 1},   {"gmail.users.threads.list", 10},
      {"gmail.users.threads.get", 10},   {"gmail.users.messages.list", 5}, {"gmail.users.messages.get", 5}};
  const auto found = units.find(api_method);
  if (found != units.end()) return found->second;
  std::fprintf(stderr, "no units known for %s\n", api_method.c_str());
  return 0;
}

// Reads google-fake's request log while the refresh runs (the log keeps only its newest
// entries) and tallies the Gmail calls: a batch counts as its parts, each of which spends units.
class RequestTally {
 public:
  RequestTally() : reader_(mailbox().fake->host(), mailbox().fake->port()), thread_([this] { run(); }) {}
  ~RequestTally() { stop(); }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    read();  // what came in since the last look
  }

  struct Totals {
    std::int64_t calls = 0, answers_429 = 0, units = 0;
  };
  Totals totals() const {
    Totals totals;
    for (const auto& [seq, entry] : entries_) {
      if (entry.api_method == "batch" && entry.status != 429) continue;
      ++totals.calls;
      if (entry.status == 429) {
        ++totals.answers_429;
      } else if (entry.status != 0) {
        totals.units += units_of(entry.api_method);
      }
    }
    return totals;
  }

  // The answers by method and status, to stderr.
  void print_answers() const {
    std::map<std::pair<std::string, int>, int> answers;
    for (const auto& [seq, entry] : entries_) ++answers[{entry.api_method, entry.status}];
    for (const auto& [key, count] : answers) std::fprintf(stderr, "%s %d: %d\n", key.first.c_str(), key.second, count);
  }

 private:
  struct Entry {
    int status = 0;
    std::string api_method;
  };

  void run() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::seconds(5), [this] { return stopping_; })) {
      lock.unlock();
      read();
      lock.lock();
    }
  }

  // Entries still unanswered at the last look are read again.
  void read() {
    const auto reply = reader_.get("/_fake/requests?since=" + std::to_string(since_));
    if (reply.status != 200 || !reply.json.contains("requests")) {
      std::fprintf(stderr, "request log: %d\n", reply.status);
      return;
    }
    for (const auto& item : reply.json["requests"]) {
      entries_[item["seq"].get<int>()] = Entry{item["status"].get<int>(), item["api_method"].get<std::string>()};
    }
    if (entries_.empty()) return;
    int next = entries_.rbegin()->first;
    for (auto it = entries_.lower_bound(next - 1'000); it != entries_.end(); ++it) {
      if (it->second.status == 0) {
        next = it->first - 1;
        break;
      }
    }
    since_ = next;
  }

  nova::test::GoogleClient reader_;
  std::map<int, Entry> entries_;  // by sequence number; touched by the reading thread, then by stop()
  int since_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

// While it lives, the client paces its Gmail calls to this many units a minute, as it does
// against Google at Gmail's rate (the loopback service's endpoints pace nothing unless told).
class PacedClient {
 public:
  explicit PacedClient(int units_per_minute) : saved_(nova::google::GoogleEndpoints::shared()) {
    auto paced = saved_;
    paced.gmail_units_per_minute = units_per_minute;
    nova::google::GoogleEndpoints::set_shared(paced);
  }
  ~PacedClient() { nova::google::GoogleEndpoints::set_shared(saved_); }

 private:
  nova::google::GoogleEndpoints saved_;
};

// How long the quota case lets the refresh run: long enough for the rolling minute to be full
// twice over, so that the figure is the steady rate and not the first burst.
constexpr auto quota_stretch = std::chrono::seconds(120);

struct Stretch {
  double wall_s = 0;  // from the refresh's start to the end of the stretch (or of the refresh)
  double stop_s = 0;  // from there until the cancelled refresh had ended
  bool finished = false;
};

// Runs the refresh until it ends or `stretch` has passed; `at_end` runs then, before the
// refresh is cancelled, with the refresh's running time so far.
template <typename AtEnd>
Stretch refresh_inbox_for(nova::OperationQueue& queue, nova::data::Stack& stack, std::chrono::seconds stretch,
                          AtEnd&& at_end) {
  const auto start = std::chrono::steady_clock::now();
  const auto op = start_inbox_refresh(queue, stack);
  while (!op->is_finished() && std::chrono::steady_clock::now() - start < stretch) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stretch figures;
  figures.finished = op->is_finished();
  const auto end = std::chrono::steady_clock::now();
  figures.wall_s = std::chrono::duration<double>(end - start).count();
  at_end();
  if (!figures.finished) op->cancel();
  op->wait_until_finished();
  figures.stop_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - end).count();
  if (figures.finished) report_error(*op);
  return figures;
}

// Argument 1: the client paced to the quota, as against Google; 0: unpaced, so that only the
// server's refusals and the waits they name slow it down (the comparison).
void BM_OrdinaryRefreshUnderQuota(benchmark::State& state) {
  Mailbox& box = mailbox();
  nova::OperationQueue queue{"bench_sync_quota", 4};
  PacedClient paced(state.range(0) != 0 ? quota_units_per_minute : 0);
  state.SetLabel(state.range(0) != 0 ? "paced" : "unpaced");
  for (auto _ : state) {
    std::unique_ptr<RequestTally> tally;
    Stretch stretch;
    const RefreshFigures figures = first_sync_then_ordinary_refresh(
        state, queue,
        [&] {
          box.client->control("DELETE", "/_fake/requests");
          // Set for the account itself, so that the quota's state shows what it spent.
          box.client->control("PUT", "/_fake/quota",
                              {{"account", mail}, {"units_per_minute", quota_units_per_minute}});
          tally = std::make_unique<RequestTally>();
        },
        [&](nova::OperationQueue& q, nova::data::Stack& stack) {
          stretch = refresh_inbox_for(q, stack, quota_stretch, [&] { tally->stop(); });
        });
    state.PauseTiming();
    std::fprintf(stderr, "quota at the end: %s\n", box.client->control("GET", "/_fake/quota").dump().c_str());
    box.client->control("DELETE", "/_fake/quota");
    tally->print_answers();
    const RequestTally::Totals totals = tally->totals();
    const double per_minute = stretch.wall_s > 0 ? static_cast<double>(totals.units) * 60 / stretch.wall_s : 0;
    state.counters["units_per_minute"] = per_minute;
    state.counters["limit_share"] = per_minute / quota_units_per_minute;
    state.counters["calls"] = static_cast<double>(totals.calls);
    state.counters["answers_429"] = static_cast<double>(totals.answers_429);
    state.counters["share_429"] =
        totals.calls > 0 ? static_cast<double>(totals.answers_429) / static_cast<double>(totals.calls) : 0;
    state.counters["stored_messages"] = static_cast<double>(figures.stored_messages);
    state.counters["stretch_s"] = stretch.wall_s;
    state.counters["stop_s"] = stretch.stop_s;
    state.counters["refresh_ended"] = stretch.finished ? 1 : 0;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OrdinaryRefreshUnderQuota)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---- The raw path ------------------------------------------------------------------------------

std::string_view text_of(simdjson::dom::element element, const char* key) {
  std::string_view value;
  return element[key].get(value) == simdjson::SUCCESS ? value : std::string_view();
}

// The "id" of each object of the array `list` of `element`.
std::vector<std::string> ids_in(simdjson::dom::element element, const char* list) {
  std::vector<std::string> ids;
  simdjson::dom::array items;
  if (element[list].get(items) != simdjson::SUCCESS) return ids;
  for (simdjson::dom::element item : items) ids.emplace_back(text_of(item, "id"));
  return ids;
}

// The answers the refresh reads, fetched once beforehand (untimed): the Inbox's thread pages of
// 100, the minimal thread of each listed thread and the full message of each of their messages,
// the last two through the batch endpoint, 100 calls a batch.
struct Answers {
  std::vector<std::string> pages;
  std::unordered_map<std::string, std::string> threads, messages;  // by Gmail id
};

template <typename PathOf>
void fetch_in_batches(const std::vector<std::string>& ids, PathOf path_of, std::unordered_map<std::string, std::string>& into) {
  Mailbox& box = mailbox();
  for (std::size_t first = 0; first < ids.size(); first += 100) {
    std::vector<nova::test::BatchCall> calls;
    for (std::size_t i = first; i < std::min(first + 100, ids.size()); ++i)
      calls.push_back({"item-" + std::to_string(i), "GET", path_of(ids[i]), std::nullopt, std::nullopt});
    std::map<std::string, nova::test::BatchAnswer> answers;
    const auto reply = box.client->batch(calls, box.token, answers);
    for (std::size_t i = first; i < std::min(first + 100, ids.size()); ++i) {
      const auto answer = answers.find("item-" + std::to_string(i));
      if (reply.status != 200 || answer == answers.end() || answer->second.status != 200) {
        std::fprintf(stderr, "raw path: no answer for %s (%d)\n", ids[i].c_str(), reply.status);
        std::abort();
      }
      into[ids[i]] = std::move(answer->second.body);
    }
  }
}

Answers fetch_answers() {
  Mailbox& box = mailbox();
  const std::string gmail = "/gmail/v1/users/me";
  Answers answers;
  simdjson::dom::parser parser;
  std::vector<std::string> thread_ids;
  std::string page_token;
  do {
    const auto reply = box.client->get(gmail + "/threads?labelIds=INBOX&maxResults=100" +
                                       (page_token.empty() ? "" : "&pageToken=" + page_token), box.token);
    answers.pages.push_back(reply.body);
    const simdjson::dom::element page = parser.parse(answers.pages.back());
    page_token = std::string(text_of(page, "nextPageToken"));
    for (std::string& id : ids_in(page, "threads")) thread_ids.push_back(std::move(id));
  } while (!page_token.empty());
  fetch_in_batches(thread_ids, [&](const std::string& id) { return gmail + "/threads/" + id + "?format=minimal"; },
                   answers.threads);
  std::vector<std::string> message_ids;
  for (const std::string& id : thread_ids)
    for (std::string& message : ids_in(parser.parse(answers.threads.at(id)), "messages")) message_ids.push_back(std::move(message));
  fetch_in_batches(message_ids, [&](const std::string& id) { return gmail + "/messages/" + id + "?format=full"; },
                   answers.messages);
  return answers;
}

// A message of a minimal thread: its id and internalDate.
struct Listed {
  std::string id;
  std::int64_t internal_ms = 0;
};

// The messages of the page's threads that the store holds no copy of, newest first, each once.
std::vector<Listed> to_add_of_page(const std::string& page, const Answers& answers, nova::bench::RawGmailRows& rows,
                                   simdjson::dom::parser& parser, std::size_t& listed_threads) {
  const std::vector<std::string> thread_ids = ids_in(parser.parse(page), "threads");
  listed_threads += thread_ids.size();
  std::vector<Listed> listed;
  for (const std::string& thread_id : thread_ids) {
    simdjson::dom::array messages;
    if (parser.parse(answers.threads.at(thread_id))["messages"].get(messages) != simdjson::SUCCESS) continue;
    for (simdjson::dom::element message : messages) {
      std::int64_t internal_ms = 0;
      std::string_view digits = text_of(message, "internalDate");
      std::from_chars(digits.data(), digits.data() + digits.size(), internal_ms);
      listed.push_back({std::string(text_of(message, "id")), internal_ms});
    }
  }
  std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.internal_ms > b.internal_ms; });
  std::vector<Listed> to_add;
  std::unordered_set<std::string> seen;
  for (Listed& message : listed)
    if (seen.insert(message.id).second && !rows.stored(message.id)) to_add.push_back(std::move(message));
  return to_add;
}

void BM_RawPathOfTheSameAnswers(benchmark::State& state) {
  using namespace nova::bench;
  const Answers answers = fetch_answers();
  nova::OperationQueue queue{"bench_sync_raw", 4};
  const fs::path file = mailbox().folder / "raw.sqlite";
  for (auto _ : state) {
    state.PauseTiming();
    store_after_first_sync(queue, file).reset();
    const auto rows_before = rows_by_table(file);
    sqlite3* db = open_raw_store(file);
    sqlite3_stmt* account = prepare(db, "SELECT id FROM VLMAccount WHERE mail = ?");
    bind_text(account, 1, mail);
    if (sqlite3_step(account) != SQLITE_ROW) std::abort();
    auto rows = std::make_unique<RawGmailRows>(db, sqlite3_column_int64(account, 0));
    sqlite3_finalize(account);
    state.ResumeTiming();

    const double cpu = cpu_seconds();
    simdjson::dom::parser parser;
    std::size_t listed_threads = 0;
    std::int64_t stored = 0;
    for (const std::string& page : answers.pages) {
      const std::vector<Listed> to_add = to_add_of_page(page, answers, *rows, parser, listed_threads);
      // Ten messages a transaction, as the refresh stores its bunches.
      for (std::size_t first = 0; first < to_add.size(); first += 10) {
        rows->begin();
        for (std::size_t i = first; i < std::min(first + 10, to_add.size()); ++i)
          stored += rows->add(parser.parse(answers.messages.at(to_add[i].id))) ? 1 : 0;
        rows->commit();
      }
    }
    const double cpu_s = cpu_seconds() - cpu;
    state.PauseTiming();
    rows.reset();
    sqlite3_close(db);
    const auto added = rows_added(rows_before, rows_by_table(file));
    state.counters["listed_threads"] = static_cast<double>(listed_threads);
    state.counters["stored_messages"] = static_cast<double>(stored);
    state.counters["raw_cpu_ms_per_message"] = stored > 0 ? cpu_s * 1e3 / static_cast<double>(stored) : 0;
    state.counters["rows_per_message"] = stored > 0 ? static_cast<double>(total_of(added)) / static_cast<double>(stored) : 0;
    print_rows_per_message("raw path", added, stored);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RawPathOfTheSameAnswers)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---- A big folder ------------------------------------------------------------------------------

// A user label of alice's beside her Inbox with 100,000 one-message threads of the last 20 hours:
// after its first sync (50 threads) the ordinary refresh pages every thread, 1,000 pages of 100.
// Made when the case first runs, after the cases above, whose Inbox it leaves alone.
constexpr int big_folder_threads = 100'000;

const std::string& big_label_id() {
  static const std::string id = [] {
    Mailbox& box = mailbox();
    const auto made = box.client->send_json("POST", "/gmail/v1/users/me/labels", {{"name", "Big folder"}}, box.token);
    if (made.status != 200) {
      std::fprintf(stderr, "big folder: labels.create %d %s\n", made.status, made.body.c_str());
      std::abort();
    }
    const std::string label = made.json.at("id").get<std::string>();
    box.client->control("POST", "/_fake/accounts/" + mail + "/generate",
                        {{"threads", big_folder_threads}, {"messages_per_thread", 1}, {"labels", {label}},
                         {"span_seconds", 20 * 3600}, {"seed", 21}});
    return label;
  }();
  return id;
}

// Where the process's CPU time and the wall clock stood each time a commit had stored more messages.
class StoredMessagesClock {
 public:
  explicit StoredMessagesClock(nova::data::Stack& stack) : stack_(stack) {
    observer_ = stack_.add_commit_observer([this](const nova::data::CommitInfo& info) {
      std::int64_t added = 0;
      for (const auto& object : info.inserted) added += object.entity == &VLMMessage::entity();
      if (added == 0) return;
      std::lock_guard lock(mutex_);
      stored_ += added;
      marks_.push_back({stored_, cpu_seconds(), std::chrono::steady_clock::now()});
    });
  }
  ~StoredMessagesClock() { stack_.remove_commit_observer(observer_); }

  // The CPU and wall seconds from the first commit that had stored `from` messages to the first
  // that had stored `to`, and how many messages lie between the two; zeros when the refresh
  // stored fewer.
  struct Span {
    double cpu_s = 0, wall_s = 0;
    std::int64_t messages = 0;
  };
  Span between(std::int64_t from, std::int64_t to) const {
    std::lock_guard lock(mutex_);
    const auto reached = [&](std::int64_t count) {
      return std::find_if(marks_.begin(), marks_.end(), [&](const Mark& mark) { return mark.stored >= count; });
    };
    const auto first = reached(from), last = reached(to);
    if (first == marks_.end() || last == marks_.end()) return {};
    return {last->cpu_s - first->cpu_s, std::chrono::duration<double>(last->wall - first->wall).count(),
            last->stored - first->stored};
  }

 private:
  struct Mark {
    std::int64_t stored;
    double cpu_s;
    std::chrono::steady_clock::time_point wall;
  };
  nova::data::Stack& stack_;
  std::uint64_t observer_ = 0;
  mutable std::mutex mutex_;
  std::int64_t stored_ = 0;
  std::vector<Mark> marks_;
};

// The ordinary refresh of the big folder after its first sync. Counters: the client's CPU and
// wall milliseconds per page of 100 threads over the refresh's first 2,000 stored threads (pages
// 11 to 30) and over its last ones (pages 971 to 990), the two ratios end / start, the stored
// messages and the whole refresh's client CPU per stored message.
void BM_BigFolderPagesCostTheSameAtTheEnd(benchmark::State& state) {
  const std::string label = big_label_id();
  nova::OperationQueue queue{"bench_sync_big", 4};
  const fs::path file = mailbox().folder / "big.sqlite";
  constexpr std::int64_t window = 2'000, threads_a_page = 100;
  for (auto _ : state) {
    state.PauseTiming();
    auto stack = fresh_store(file);
    stack->perform_sync([&](nova::data::Transaction& t) {
      VLMFolder folder = VLMFolder::create(t);
      folder.set_gmailLabelId(label);
      folder.set_path(std::string("Big folder"));
      folder.set_name(std::string("Big folder"));
      folder.set_folderType(raw_value(folder_type::generic));
      folder.set_account(VLMAccount::fetch_one(t, VLMAccount::request()));
    });
    nova::data::Stack::set_default_stack(stack);
    refresh_folder(queue, *stack, label);  // the first sync
    const std::int64_t before = stored_messages(*stack);
    auto clock = std::make_unique<StoredMessagesClock>(*stack);
    state.ResumeTiming();

    const double cpu = cpu_seconds();
    refresh_folder(queue, *stack, label);
    const double cpu_s = cpu_seconds() - cpu;

    state.PauseTiming();
    const std::int64_t stored = stored_messages(*stack) - before;
    const auto start = clock->between(1'000, 1'000 + window);
    const auto end = clock->between(stored - 1'000 - window, stored - 1'000);
    clock.reset();
    const auto per_page = [&](double seconds, std::int64_t messages) {
      return messages > 0 ? seconds * 1e3 * threads_a_page / static_cast<double>(messages) : 0;
    };
    const double start_cpu = per_page(start.cpu_s, start.messages), end_cpu = per_page(end.cpu_s, end.messages);
    const double start_wall = per_page(start.wall_s, start.messages), end_wall = per_page(end.wall_s, end.messages);
    state.counters["stored_messages"] = static_cast<double>(stored);
    state.counters["start_page_cpu_ms"] = start_cpu;
    state.counters["end_page_cpu_ms"] = end_cpu;
    state.counters["end_over_start_cpu"] = start_cpu > 0 ? end_cpu / start_cpu : 0;
    state.counters["start_page_wall_ms"] = start_wall;
    state.counters["end_page_wall_ms"] = end_wall;
    state.counters["end_over_start_wall"] = start_wall > 0 ? end_wall / start_wall : 0;
    state.counters["client_cpu_ms_per_message"] = stored > 0 ? cpu_s * 1e3 / static_cast<double>(stored) : 0;
    nova::data::Stack::set_default_stack(nullptr);
    stack.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BigFolderPagesCostTheSameAtTheEnd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
