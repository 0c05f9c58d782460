// Decoding a 100-part threads.get batch answer of about 5 MB: the multipart split alone, and
// the split with every part's JSON read.
#include "Platform/Google/BatchCodec.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

namespace {

// A threads.get answer of one thread with `messages` full messages, about 50 KB.
std::string thread_json(int index, int messages) {
  nlohmann::json thread = {{"id", "t" + std::to_string(index)}, {"historyId", "123456"}, {"messages", nlohmann::json::array()}};
  for (int m = 0; m < messages; ++m) {
    nlohmann::json headers = nlohmann::json::array();
    for (const char* name : {"From", "To", "Subject", "Date", "Message-ID", "References"}) {
      headers.push_back({{"name", name}, {"value", std::string(name) + " value of message " + std::to_string(m)}});
    }
    // A message id is index * 100 + m, so message 2 of thread 3 is "m302"; ids stay unique while a
    // thread has at most 100 messages. nlohmann turns a brace list into an object when every
    // element is a pair starting with a string, and into an array otherwise, as with the three
    // labels.
    thread["messages"].push_back({{"id", "m" + std::to_string(index * 100 + m)},
                                  {"threadId", "t" + std::to_string(index)},
                                  {"labelIds", {"INBOX", "UNREAD", "Label_3"}},
                                  {"snippet", std::string(160, 's')},
                                  {"internalDate", "1700000000000"},
                                  {"sizeEstimate", 12345},
                                  {"payload",
                                   {{"mimeType", "multipart/alternative"},
                                    {"headers", headers},
                                    {"parts",
                                     {{{"mimeType", "text/plain"}, {"body", {{"size", 4000}, {"data", std::string(5400, 'A')}}}},
                                      {{"mimeType", "text/html"}, {"body", {{"size", 4500}, {"data", std::string(6000, 'B')}}}}}}}}});
  }
  // dump() without an indent writes one line, so no line of the JSON can be mistaken for a
  // boundary.
  return thread.dump();
}

std::string batch_answer(size_t& bytes) {
  std::string body;
  for (int i = 0; i < 100; ++i) {
    // Each part has two header blocks: its own, then, after a blank line, those of the HTTP
    // response it carries. Four messages with 5,400 + 6,000 body characters make 45,600 per part
    // before the headers, hence about 5 MB for 100 parts.
    body += "--batch_bench\r\nContent-Type: application/http\r\nContent-ID: <response-item-" + std::to_string(i) +
            ">\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: application/json; charset=UTF-8\r\nVary: Origin\r\n\r\n" +
            thread_json(i, 4) + "\r\n";
  }
  body += "--batch_bench--\r\n";
  bytes = body.size();
  return body;
}

void BM_DecodeBatch(benchmark::State& state) {
  size_t bytes = 0;
  const std::string body = batch_answer(bytes);
  for (auto _ : state) {
    // The boundary named here must match the delimiter lines written by batch_answer(), which put
    // two dashes in front of it.
    auto result = nova::google::decode_batch("multipart/mixed; boundary=batch_bench", body);
    benchmark::DoNotOptimize(result);
  }
  state.counters["answer_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_DecodeBatch)->Unit(benchmark::kMillisecond);

void BM_DecodeBatchAndReadJson(benchmark::State& state) {
  size_t bytes = 0;
  const std::string body = batch_answer(bytes);
  for (auto _ : state) {
    auto result = nova::google::decode_batch("multipart/mixed; boundary=batch_bench", body);
    size_t messages = 0;
    // Counting the messages makes use of each parsed document; a full decode gives 100 * 4 = 400.
    for (const auto& [id, json] : result->successes) messages += nlohmann::json::parse(json)["messages"].size();
    benchmark::DoNotOptimize(messages);
  }
  state.counters["answer_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_DecodeBatchAndReadJson)->Unit(benchmark::kMillisecond);

// The same with simdjson's reader, for comparison: the JSON read dominates the decode.
void BM_DecodeBatchAndReadJsonSimd(benchmark::State& state) {
  size_t bytes = 0;
  const std::string body = batch_answer(bytes);
  // One parser serves all parts and iterations, so its buffers are reused. A parsed element is
  // valid only until the next parse with the same parser, which is why the count is taken right
  // away.
  simdjson::dom::parser parser;
  for (auto _ : state) {
    auto result = nova::google::decode_batch("multipart/mixed; boundary=batch_bench", body);
    size_t messages = 0;
    for (const auto& [id, json] : result->successes) {
      simdjson::dom::element thread = parser.parse(json);
      messages += simdjson::dom::array(thread["messages"]).size();
    }
    benchmark::DoNotOptimize(messages);
  }
  state.counters["answer_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_DecodeBatchAndReadJsonSimd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
