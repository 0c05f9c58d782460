// A 10-message thread with corpus-sized HTML bodies rendered to body.html (sanitizer included),
// alone and as the viewer queues it while the store's writer is busy with a long write, beside
// the seven hidden blocks that its expand control renders; a message nested a hundred
// thousand deep rendered beside a flat one of the same size; and the sanitizer's throughput
// over the hostile-mail vectors and the corpus HTML, beside a plain parse and serialise of the
// same input in the same run.
#include "Core/Config/VLMConfig.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlSanitizer.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Setup/VLMStoreStack.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "Viewer/Render/VLMThreadMacWebDetailDataOperation.h"
#include "support/CorpusHtml.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace nova::data;
namespace fs = std::filesystem;

const fs::path fixtures = nova::test::fixtures_dir();

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The corpus's HTML bodies that are UTF-8 (the sanitizer's input as the store keeps it).
const std::vector<std::string>& corpus_html() { return nova::test::corpus_html_bodies(); }

const std::vector<std::string>& hostile_html() {
  static const std::vector<std::string> vectors = [] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(fixtures / "hostile-mail"))
      if (entry.path().extension() == ".html") found.push_back(read_all(entry.path()));
    return found;
  }();
  return vectors;
}

// A hundred thousand divs, nested or one after the other: the same size, and the same text.
std::string nested_divs() {
  std::string html;
  for (int i = 0; i < 100'000; ++i) html += "<div>";
  html += "deep";
  for (int i = 0; i < 100'000; ++i) html += "</div>";
  return html;
}
std::string flat_divs() {
  std::string html;
  for (int i = 0; i < 100'000; ++i) html += "<div></div>";
  return html + "deep";
}

struct Scene {
  fs::path folder;
  std::shared_ptr<Stack> stack;
  VLMShadowRef<VLMThread> thread;
  VLMShadowRef<VLMThread> flat_thread, nested_thread;  // one message each

  Scene() {
    folder = fs::temp_directory_path() / ("nova-bench-render-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "Render" / "Assets");
    VLMConfig::shared().app_render_path = (folder / "Render").string();
    VLMConfig::shared().app_file_path = (folder / "Files").string();
    VLMHtmlManager::shared().render_assets_path = (folder / "Render" / "Assets").string();
    StoreKey key;
    key.fill(0x5A);
    stack = vlm_open_store_stack(folder / "NovaOSX.sqlite", std::make_shared<FixedKeyProvider>(key),
                                 [] { return now_date(); });
    const auto& bodies = corpus_html();
    thread = stack->perform_sync([&](Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(std::string("me@example.org"));
      VLMPathUtility::create_account_path(account);
      VLMFolder inbox = VLMFolder::create(t);
      inbox.set_account(account);
      inbox.set_folderType(raw_value(folder_type::inbox));
      VLMThread made = VLMThread::create(t);
      made.set_account(account);
      made.add_to_folders(inbox);
      // The largest bodies first: a thread of long newsletters and replies.
      std::vector<std::string> sorted = bodies;
      std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
      for (int i = 0; i < 10; ++i) {
        VLMMessage message = VLMMessage::create(t);
        message.set_account(account);
        message.set_thread(made);
        message.set_subject(std::string("A thread of ten"));
        message.set_date(date_from_stored(1'750'000'000'000'000LL + i * 60'000'000LL));
        message.set_html(sorted.empty() ? std::string("<p>x</p>") : sorted[static_cast<std::size_t>(i) % sorted.size()]);
        VLMAddress from = VLMAddress::create(t);
        from.set_fullName(std::string("Sender"));
        from.set_mail(std::string("s@example.org"));
        message.set_from(from);
        message.add_to_folders(inbox);
      }
      auto single = [&](const std::string& html) {
        VLMThread one = VLMThread::create(t);
        one.set_account(account);
        one.add_to_folders(inbox);
        VLMMessage message = VLMMessage::create(t);
        message.set_account(account);
        message.set_thread(one);
        message.set_subject(std::string("Nested markup"));
        message.set_date(date_from_stored(1'750'000'000'000'000LL));
        message.set_html(html);
        message.add_to_folders(inbox);
        return VLMShadowRef<VLMThread>(one);
      };
      flat_thread = single(flat_divs());
      nested_thread = single(nested_divs());
      return VLMShadowRef<VLMThread>(made);
    });
  }
  ~Scene() {
    stack.reset();
    fs::remove_all(folder);
  }
};

Scene& scene() {
  static Scene shared;
  return shared;
}

// In a read transaction, as the viewer runs it.
void BM_RenderThreadPage(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    VLMThreadMacWebDetailDataOperation op;
    op.threads = {s.thread};
    auto result = s.stack->perform_read([&](Transaction& t) { return op.render_threads(op.threads, t); });
    if (!result->url) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_RenderThreadPage)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

// The thread page as the viewer asks for it (the operation queued on a queue of its own) while
// a write of 50 ms, as a sync storing a batch, holds the store's writer: the time from queueing
// to the finished page.
void BM_RenderOperationWhileTheWriterIsBusy(benchmark::State& state) {
  Scene& s = scene();
  Stack::set_default_stack(s.stack);
  nova::OperationQueue queue{"bench-render", 1};
  for (auto _ : state) {
    state.PauseTiming();
    std::promise<void> writing;
    std::future<void> started = writing.get_future();
    s.stack->perform_async(
        [&writing](Transaction&) {
          writing.set_value();
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        },
        [] {}, [](std::exception_ptr) {});
    started.wait();
    state.ResumeTiming();
    auto op = std::make_shared<VLMThreadMacWebDetailDataOperation>();
    op->threads = {s.thread};
    queue.add_operation(op);
    op->wait_until_finished();
    state.PauseTiming();
    const auto result = op->typed_result();
    if (!result || !*result || !(*result)->url) state.SkipWithError("render failed");
    s.stack->drain();
    state.ResumeTiming();
  }
  Stack::set_default_stack(nullptr);
}
BENCHMARK(BM_RenderOperationWhileTheWriterIsBusy)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// A thread page of one message of a hundred thousand divs: one after the other (0), nested (1;
// deeper than the viewer's bound, so shown as its text).
void BM_RenderNestedMessage(benchmark::State& state) {
  Scene& s = scene();
  const bool nested = state.range(0) == 1;
  state.SetLabel(nested ? "nested" : "flat");
  for (auto _ : state) {
    VLMThreadMacWebDetailDataOperation op;
    op.threads = {nested ? s.nested_thread : s.flat_thread};
    auto result = s.stack->perform_read([&](Transaction& t) { return op.render_threads(op.threads, t); });
    if (!result->url) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(result);
  }
  state.counters["input_bytes"] = static_cast<double>((nested ? nested_divs() : flat_divs()).size());
}
BENCHMARK(BM_RenderNestedMessage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Messages 2 to 8: what the expand control adds to the page.
void BM_RenderHiddenBlocks(benchmark::State& state) {
  Scene& s = scene();
  const std::string thread_folder = (s.folder / "Render" / "expand").string();
  for (auto _ : state) {
    std::size_t bytes = s.stack->perform_sync([&](Transaction& t) {
      std::vector<VLMMessage> messages = VLMThreadUtility::get_sorted_messages(s.thread.in(t), true);
      std::size_t total = 0;
      for (std::size_t i = 1; i <= 7; ++i)
        total += VLMHtmlRenderUtility::message_block(messages[i], thread_folder, false, true, false, 0).size();
      return total;
    });
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_RenderHiddenBlocks)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

const std::vector<std::string>& sanitizer_input(int which) { return which == 0 ? hostile_html() : corpus_html(); }

std::size_t total_bytes(const std::vector<std::string>& input) {
  std::size_t bytes = 0;
  for (const auto& text : input) bytes += text.size();
  return bytes;
}

void BM_Sanitize(benchmark::State& state) {
  const auto& input = sanitizer_input(static_cast<int>(state.range(0)));
  state.SetLabel(state.range(0) == 0 ? "hostile" : "corpus");
  for (auto _ : state)
    for (const auto& text : input) benchmark::DoNotOptimize(nova::html::sanitize(text, nova::html::SanitizerPolicy{false}));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(input)));
  state.counters["documents"] = static_cast<double>(input.size());
  state.counters["input_bytes"] = static_cast<double>(total_bytes(input));
}
BENCHMARK(BM_Sanitize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ParseAndSerialise(benchmark::State& state) {
  const auto& input = sanitizer_input(static_cast<int>(state.range(0)));
  state.SetLabel(state.range(0) == 0 ? "hostile" : "corpus");
  for (auto _ : state)
    for (const auto& text : input) benchmark::DoNotOptimize(nova::html::Document::parse(text).serialize());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(input)));
}
BENCHMARK(BM_ParseAndSerialise)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
