// The sort index on one thread of 50 messages spread over 10 folders: a re-sort when a newer
// message has arrived (every folder row of that message moves), and a re-sort with nothing
// changed (only the All Mail row is written).
#include "Platform/Data/Stack.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Setup/VLMStoreStack.h"
#include "Store/Threads/VLMSortThreadUtility.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace nova::data;
namespace fs = std::filesystem;

constexpr int message_count = 50;
constexpr int folder_count = 10;

struct Scene {
  fs::path folder;
  std::shared_ptr<Stack> stack;

  Scene() {
    folder = fs::temp_directory_path() / ("nova-bench-threads-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    StoreKey key;
    key.fill(0x5A);
    stack = vlm_open_store_stack(folder / "NovaOSX.sqlite", std::make_shared<FixedKeyProvider>(key),
                                 [] { return now_date(); });
  }
  ~Scene() {
    stack.reset();
    fs::remove_all(folder);
  }
};

// One account with All Mail and ten folders, one thread whose 50 messages sit in two folders each.
VLMThread make_thread(Transaction& t) {
  VLMAccount account = VLMAccount::create(t);
  account.set_accountType(raw_value(account_type::gmail));
  VLMFolder all_mail = VLMFolder::create(t);
  all_mail.set_folderType(raw_value(folder_type::all_mail));
  all_mail.set_account(account);
  std::vector<VLMFolder> folders;
  for (int i = 0; i < folder_count; ++i) {
    VLMFolder folder = VLMFolder::create(t);
    folder.set_folderType(raw_value(folder_type::generic));
    folder.set_path("label" + std::to_string(i));
    folder.set_account(account);
    folders.push_back(folder);
  }
  VLMThread thread = VLMThread::create(t);
  thread.set_account(account);
  for (int i = 0; i < message_count; ++i) {
    VLMMessage message = VLMMessage::create(t);
    message.set_date(date_from_stored((1'700'000'000LL + i * 60) * 1'000'000));
    message.set_internal_date(message.date());
    message.set_folders({folders[i % folder_count], folders[(i * 7 + 3) % folder_count]});
    message.set_thread(thread);
  }
  VLMSortThreadUtility::sort_thread(thread, t);
  VLMSortThreadUtility::sort_thread(thread, t);
  return thread;
}

void BM_sort_thread_unchanged(benchmark::State& state) {
  Scene scene;
  scene.stack->perform_sync([&](Transaction& t) {
    VLMThread thread = make_thread(t);
    for (auto _ : state) VLMSortThreadUtility::sort_thread(thread, t);
  });
}
BENCHMARK(BM_sort_thread_unchanged)->Unit(benchmark::kMicrosecond);

void BM_sort_thread_changed(benchmark::State& state) {
  Scene scene;
  scene.stack->perform_sync([&](Transaction& t) {
    VLMThread thread = make_thread(t);
    // Each run one message (in turn) becomes the newest of the thread.
    const std::vector<VLMMessage> messages = thread.messages();
    std::int64_t seconds = 1'800'000'000;
    std::size_t next = 0;
    for (auto _ : state) {
      const VLMMessage& message = messages[next++ % messages.size()];
      message.set_date(date_from_stored(++seconds * 1'000'000));
      VLMSortThreadUtility::sort_thread(thread, t);
    }
  });
}
BENCHMARK(BM_sort_thread_changed)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
