// Avatar answers from memory: 10,000 get_icon calls over 200 mails whose real avatars are
// cached, against 10,000 raw lookups of the same keys in a cache of the same kind.
#include "Contacts/Avatars/VLMIconManager.h"
#include "Core/Caches/VLMCache.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int mail_count = 200;
constexpr int lookups = 10000;

std::vector<std::string> mails() {
  std::vector<std::string> all;
  for (int i = 0; i < mail_count; ++i) all.push_back("sender" + std::to_string(i) + "@example.org");
  return all;
}

VLMGetIconResultPtr avatar_of(const std::string& mail) {
  auto image = std::make_shared<VLMImage>();
  image->width = image->height = 32;
  image->pixels.assign(32 * 32 * 4, 200);
  auto result = std::make_shared<VLMGetIconResult>();
  result->ir_mail = mail;
  result->ir_image = image;
  return result;
}

void BM_GetIconHits(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("nova-bench-icons-" + std::to_string(::getpid()));
  const std::vector<std::string> keys = mails();
  {
    VLMIconManager manager;
    manager.activate(folder);
    for (const std::string& mail : keys) manager.gir_cache.set_object(mail, avatar_of(mail));
    int answered = 0;
    for (auto _ : state) {
      for (int i = 0; i < lookups; ++i) {
        manager.get_icon(keys[i % mail_count], "", false, false, [&answered](VLMGetIconResultPtr r) { answered += r != nullptr; });
      }
    }
    benchmark::DoNotOptimize(answered);
    state.SetItemsProcessed(state.iterations() * lookups);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GetIconHits);

void BM_RawCacheHits(benchmark::State& state) {
  const std::vector<std::string> keys = mails();
  VLMCache<std::string, VLMGetIconResultPtr> cache(VLMIconManager::cache_count_limit);
  for (const std::string& mail : keys) cache.set_object(mail, avatar_of(mail));
  int found = 0;
  for (auto _ : state) {
    for (int i = 0; i < lookups; ++i) found += cache.object_for_key(keys[i % mail_count]).has_value();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * lookups);
}
BENCHMARK(BM_RawCacheHits);

}  // namespace

BENCHMARK_MAIN();
