// One ordinary refresh of an Inbox of 10,000 generated threads (25,000 messages, all within one
// day, so that after the first sync of 50 threads the refresh pages every thread), against
// google-fake on loopback, through the refresh request of the cycle (VLMMultiRefreshFolderOperation).
// Counters: stored_messages, client_cpu_ms_per_message (this process's CPU time over the
// refresh, google-fake being another process), rows_per_message (rows the refresh added to the
// store, every table counted) and wall_s. The raw path of the same run parses the same answers
// (the thread pages, the minimal threads, the full messages of the newest 2,000 or so messages,
// fetched once beforehand) with simdjson and inserts message, thread, folder-link and sort rows
// with prepared statements, ten messages a transaction as the refresh commits them: its
// raw_cpu_ms_per_message and rows_per_message.
// The raw path is a floor, not the same work: it leaves out what the refresh must do besides.
// No HTTP (libcurl, the batch bodies written and split, the token), no operations or queues; it
// links each message to the Inbox only (not to each of its labels' folders: UNREAD, categories),
// writes one sort row per thread (not the thread's All Mail row, nor the oldest-message fields,
// nor the updates when a thread's later messages come), no thread folder links, no address
// records for From/To/Cc, no Message-ID records for Message-ID, References and In-Reply-To and
// their links, no look-up of a stored copy of each message, no comparison of each listed page
// with the stored rows; it stores the body's base64 text as it came (not decoded and checked as
// UTF-8), takes the date from internalDate (not the Date header) and keeps the snippet's
// character references. Its rows_per_message beside the refresh's shows how much of the
// writing it leaves out.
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
#include "support/RawSqlite.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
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
    fs::remove_all(folder);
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

std::shared_ptr<VLMMultiRefreshFolderOperation> start_inbox_refresh(nova::OperationQueue& queue,
                                                                   nova::data::Stack& stack) {
  const VLMShadowRef<VLMFolder> inbox = stack.perform_read([](nova::data::Transaction& t) {
    return VLMShadowRef<VLMFolder>(VLMFolder::fetch_one(t, VLMFolder::request().where(Key("gmailLabelId") == "INBOX")));
  });
  auto op = std::make_shared<VLMMultiRefreshFolderOperation>();
  op->multiple_refresh_info = VLMMultipleRefreshInfo::of_folder(inbox);
  queue.add_operation(op);
  return op;
}

void report_error(const VLMMultiRefreshFolderOperation& op) {
  if (op.error()) std::fprintf(stderr, "refresh: %s\n", op.error()->text().c_str());
}

void refresh_inbox(nova::OperationQueue& queue, nova::data::Stack& stack) {
  const auto op = start_inbox_refresh(queue, stack);
  op->wait_until_finished();
  report_error(*op);
}

struct RefreshFigures {
  std::int64_t stored_messages = 0, stored_rows = 0;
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
  auto stack = fresh_store(file);
  nova::data::Stack::set_default_stack(stack);
  refresh_inbox(queue, *stack);  // the first sync: 50 threads
  const std::int64_t before = stored_messages(*stack);
  const std::int64_t rows_before = nova::bench::rows_in_store(file);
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
  figures.stored_rows = nova::bench::rows_in_store(file) - rows_before;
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
    state.counters["rows_per_message"] = stored > 0 ? static_cast<double>(figures.stored_rows) / stored : 0;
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

// A text field of an answer, empty when it is absent or not a text.
std::string_view text_of(simdjson::dom::element element, const char* key) {
  std::string_view value;
  return element[key].get(value) == simdjson::SUCCESS ? value : std::string_view();
}
std::int64_t number_of(simdjson::dom::element element, const char* key) {
  std::int64_t value = 0;
  if (element[key].get(value) == simdjson::SUCCESS) return value;
  const std::string_view digits = text_of(element, key);
  return digits.empty() ? 0 : std::stoll(std::string(digits));
}

struct Answers {
  std::vector<std::string> pages, threads, messages;
};

// The answers the refresh reads, fetched one by one (untimed) from the newest on, until
// `message_limit` messages: the loopback service answers single calls slowly enough that the
// whole mailbox would take longer than the refresh itself; the raw cost is per message.
constexpr std::size_t message_limit = 2'000;

Answers fetch_answers() {
  Mailbox& box = mailbox();
  const std::string gmail = "/gmail/v1/users/me";
  Answers answers;
  std::string page_token;
  simdjson::dom::parser parser;
  do {
    const auto reply = box.client->get(gmail + "/threads?labelIds=INBOX&maxResults=100" +
                                       (page_token.empty() ? "" : "&pageToken=" + page_token), box.token);
    answers.pages.push_back(reply.body);
    simdjson::dom::element page = parser.parse(answers.pages.back());
    std::string_view next;
    page_token = page["nextPageToken"].get(next) == simdjson::SUCCESS ? std::string(next) : std::string();
    simdjson::dom::array threads;
    if (page["threads"].get(threads) != simdjson::SUCCESS) break;
    for (simdjson::dom::element thread : threads) {
      const std::string id{text_of(thread, "id")};
      answers.threads.push_back(box.client->get(gmail + "/threads/" + id + "?format=minimal", box.token).body);
      simdjson::dom::element minimal = parser.parse(answers.threads.back());
      simdjson::dom::array messages;
      if (minimal["messages"].get(messages) != simdjson::SUCCESS) continue;
      for (simdjson::dom::element message : messages) {
        const std::string message_id{text_of(message, "id")};
        answers.messages.push_back(box.client->get(gmail + "/messages/" + message_id + "?format=full", box.token).body);
      }
      if (answers.messages.size() >= message_limit) break;
    }
  } while (!page_token.empty() && answers.messages.size() < message_limit);
  return answers;
}

void BM_RawPathOfTheSameAnswers(benchmark::State& state) {
  using namespace nova::bench;
  using nova::data::date_to_stored;
  using nova::data::decimal_to_stored;
  const Answers answers = fetch_answers();
  const nova::data::Model& model = vlm_store_model();
  const auto& folders = *model.entity_ref("VLMMessage").relationship("folders");
  const std::string message_folders = folders.join->name;
  const bool owner_source = folders.join_source;
  const fs::path file = mailbox().folder / "raw.sqlite";
  for (auto _ : state) {
    state.PauseTiming();
    fresh_store(file).reset();
    const std::int64_t rows_before = rows_in_store(file);
    sqlite3* db = open_raw_store(file);
    sqlite3_stmt* find_thread = prepare(db, "SELECT id FROM VLMThread WHERE gmailThreadId = ? LIMIT 1");
    sqlite3_stmt* thread = prepare(db,
        "INSERT INTO VLMThread (id, kind, zguid, createDate, updateDate, gmailThreadId, threadId, date, internal_date, "
        "account) VALUES (?,0,?,?,?,?,?,?,?,1)");
    sqlite3_stmt* message = prepare(db,
        "INSERT INTO VLMMessage (id, kind, zguid, createDate, updateDate, gmailMessageId, gmailId, gmailThreadId, "
        "threadId, historyId, subject, snippet, date, internal_date, size, unread, messageType, account, thread, "
        "text, html) VALUES (?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,0,1,1,?,?,'')");
    sqlite3_stmt* row = prepare(db,
        "INSERT INTO VLMThreadSort (id, kind, zguid, createDate, updateDate, date, internal_date, folder, thread, "
        "message) VALUES (?,0,?,?,?,?,?,1,?,?)");
    sqlite3_stmt* link = prepare(db, "INSERT INTO \"" + message_folders + "\" (source, target) VALUES (?, ?)");
    state.ResumeTiming();

    const double cpu = cpu_seconds();
    simdjson::dom::parser parser;
    std::size_t listed = 0;
    for (const std::string& page : answers.pages) {
      simdjson::dom::array threads;
      if (parser.parse(page)["threads"].get(threads) == simdjson::SUCCESS) listed += threads.size();
    }
    for (const std::string& minimal : answers.threads) benchmark::DoNotOptimize(parser.parse(minimal)["id"]);
    std::int64_t id = 0, thread_id = 0, row_id = 0;
    std::map<std::string, std::int64_t> rows;
    for (std::size_t first = 0; first < answers.messages.size(); first += 10) {
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      for (std::size_t i = first; i < std::min(first + 10, answers.messages.size()); ++i) {
        simdjson::dom::element m = parser.parse(answers.messages[i]);
        const std::string gmail_id{text_of(m, "id")}, gmail_thread{text_of(m, "threadId")};
        const std::int64_t internal = number_of(m, "internalDate") / 1000 * 1'000'000;
        std::string subject, text;
        simdjson::dom::array headers;
        if (m["payload"]["headers"].get(headers) == simdjson::SUCCESS) {
          for (simdjson::dom::element header : headers) {
            if (text_of(header, "name") == "Subject") subject = text_of(header, "value");
          }
        }
        std::string_view data;
        if (m["payload"]["body"]["data"].get(data) == simdjson::SUCCESS) text = data;
        const std::int64_t now = date_to_stored(nova::data::now_date());
        const std::uint64_t numeric = std::stoull(gmail_id, nullptr, 16);
        const std::uint64_t thread_numeric = std::stoull(gmail_thread, nullptr, 16);
        bind_text(find_thread, 1, gmail_thread);
        std::int64_t owner = 0;
        if (sqlite3_step(find_thread) == SQLITE_ROW) owner = sqlite3_column_int64(find_thread, 0);
        sqlite3_reset(find_thread);
        if (!owner) {
          owner = ++thread_id;
          bind_base(thread, owner, now);
          bind_text(thread, 5, gmail_thread);
          sqlite3_bind_int64(thread, 6, decimal_to_stored(thread_numeric));
          sqlite3_bind_int64(thread, 7, internal);
          sqlite3_bind_int64(thread, 8, internal);
          run(thread);
        }
        bind_base(message, ++id, now);
        bind_text(message, 5, gmail_id);
        sqlite3_bind_int64(message, 6, decimal_to_stored(numeric));
        bind_text(message, 7, gmail_thread);
        sqlite3_bind_int64(message, 8, decimal_to_stored(thread_numeric));
        sqlite3_bind_int64(message, 9, decimal_to_stored(static_cast<std::uint64_t>(number_of(m, "historyId"))));
        bind_text(message, 10, subject);
        const std::string snippet{text_of(m, "snippet")};
        bind_text(message, 11, snippet);
        sqlite3_bind_int64(message, 12, internal);
        sqlite3_bind_int64(message, 13, internal);
        sqlite3_bind_int64(message, 14, number_of(m, "sizeEstimate"));
        sqlite3_bind_int64(message, 15, owner);
        bind_text(message, 16, text);
        run(message);
        sqlite3_bind_int64(link, owner_source ? 1 : 2, id);
        sqlite3_bind_int64(link, owner_source ? 2 : 1, 1);
        run(link);
        if (!rows.count(gmail_thread)) {
          rows[gmail_thread] = ++row_id;
          bind_base(row, row_id, now);
          sqlite3_bind_int64(row, 5, internal);
          sqlite3_bind_int64(row, 6, internal);
          sqlite3_bind_int64(row, 7, owner);
          sqlite3_bind_int64(row, 8, id);
          run(row);
        }
      }
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const double cpu_s = cpu_seconds() - cpu;
    state.PauseTiming();
    for (sqlite3_stmt* stmt : {find_thread, thread, message, row, link}) sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.counters["listed_threads"] = static_cast<double>(listed);
    state.counters["stored_messages"] = static_cast<double>(id);
    state.counters["raw_cpu_ms_per_message"] = id > 0 ? cpu_s * 1e3 / static_cast<double>(id) : 0;
    state.counters["rows_per_message"] =
        id > 0 ? static_cast<double>(rows_in_store(file) - rows_before) / static_cast<double>(id) : 0;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RawPathOfTheSameAnswers)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
