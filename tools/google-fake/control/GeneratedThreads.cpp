#include "control/GeneratedThreads.h"

#include "core/Clock.h"
#include "server/FakeState.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace nova::google_fake {

using nlohmann::json;

namespace {

constexpr int max_generated_messages = 200000;

// Text of about `bytes` bytes in lines of words, for bodies of a given size.
std::string filler_text(std::size_t bytes, std::mt19937_64& random) {
  static const char* const kWords[] = {"quarterly", "figures", "meeting", "the", "of", "and", "review",
                                       "attached", "please", "schedule", "budget", "notes", "draft", "team"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
  std::string text;
  text.reserve(bytes + 16);
  std::size_t line = 0;
  while (text.size() < bytes) {
    const std::string word = kWords[pick(random)];
    text += word;
    line += word.size() + 1;
    if (line > 70) {
      text += "\r\n";
      line = 0;
    } else {
      text += ' ';
    }
  }
  return text + "\r\n";
}

std::string generated_raw(int thread, int message, std::uint64_t seed, const std::string& filler = {}) {
  const std::string t = std::to_string(thread);
  const std::string m = std::to_string(message);
  const std::string tag = std::to_string(seed) + "-" + t;
  std::string raw = "From: Sender " + t + " <sender" + t + "@generated.example>\r\n"
                    "To: alice@example.org, bob@example.net\r\n"
                    "Subject: " + std::string(message == 0 ? "" : "Re: ") + "Generated thread " + t + "\r\n"
                    "Message-ID: <gen-" + tag + "-" + m + "@generated.example>\r\n";
  if (message > 0) raw += "In-Reply-To: <gen-" + tag + "-" + std::to_string(message - 1) + "@generated.example>\r\n";
  raw += "Content-Type: text/plain; charset=utf-8\r\n\r\nMessage " + m + " of generated thread " + t + ".\r\n";
  return raw + filler;
}

}  // namespace

void add_generate_route(Router& router, FakeState& s) {
  router.add("POST", "/_fake/accounts/{email}/generate", "control.generate", Access::open, 0, [&s](CallContext& c) {
    Account* account = s.account(c.path_param("email"));
    if (!account) throw ApiError{404, "No such account: " + c.path_param("email"), "notFound"};
    const json body = parse_json_body(c.request.body);
    if (!body.is_object()) throw bad_request("the control body is a JSON object");
    const int threads = body.value("threads", 0);
    const int per_thread = body.value("messages_per_thread", 1);
    const std::int64_t span_s = body.value("span_seconds", std::int64_t{86400});
    const std::uint64_t seed = body.value("seed", std::uint64_t{1});
    const std::vector<std::string> labels = body.value("labels", std::vector<std::string>{"INBOX"});
    // Optional [least, most]: each body gets text of a size drawn from that range.
    const std::vector<std::int64_t> body_bytes = body.value("body_bytes", std::vector<std::int64_t>{});
    if (!body_bytes.empty() && (body_bytes.size() != 2 || body_bytes[0] < 0 || body_bytes[1] < body_bytes[0] ||
                                body_bytes[1] > 1 << 20)) {
      throw bad_request("body_bytes is [least, most], 0 <= least <= most <= 1048576");
    }
    if (threads < 0 || per_thread < 1 || span_s < 1) throw bad_request("threads >= 0, messages_per_thread >= 1, span_seconds >= 1");
    if (static_cast<std::int64_t>(threads) * per_thread > max_generated_messages) throw bad_request("too many messages");
    for (const auto& id : labels) account->mailbox.label(id);  // 404 for a label the mailbox lacks

    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::int64_t> offset(0, span_s * 1000 - 1);
    const std::int64_t now = now_ms();
    struct Planned {
      std::int64_t date;
      int thread, message;
    };
    std::vector<Planned> planned;
    planned.reserve(static_cast<std::size_t>(threads) * static_cast<std::size_t>(per_thread));
    for (int t = 0; t < threads; ++t) {
      std::vector<std::int64_t> dates(static_cast<std::size_t>(per_thread));
      for (auto& date : dates) date = now - offset(random);
      std::sort(dates.begin(), dates.end());
      for (int m = 0; m < per_thread; ++m) planned.push_back({dates[static_cast<std::size_t>(m)], t, m});
    }
    // Delivered oldest first, as mail that came in over the span would have been: their ids
    // follow their dates, above every id already in the mailbox.
    std::stable_sort(planned.begin(), planned.end(), [](const Planned& a, const Planned& b) { return a.date < b.date; });
    std::vector<std::optional<std::string>> thread_ids(static_cast<std::size_t>(threads));
    std::vector<json> ids(static_cast<std::size_t>(threads), json::array());
    std::mt19937_64 text_random(seed + 1);
    for (const Planned& p : planned) {
      auto& thread_id = thread_ids[static_cast<std::size_t>(p.thread)];
      std::string filler;
      if (!body_bytes.empty()) {
        std::uniform_int_distribution<std::int64_t> size(body_bytes[0], body_bytes[1]);
        filler = filler_text(static_cast<std::size_t>(size(text_random)), text_random);
      }
      const StoredMessage& message =
          account->mailbox.insert(generated_raw(p.thread, p.message, seed, filler), labels, p.date, thread_id, now);
      thread_id = message.thread_id;
      ids[static_cast<std::size_t>(p.thread)].push_back(message.id);
    }
    json made = json::array();
    for (int t = 0; t < threads; ++t) {
      made.push_back({{"id", *thread_ids[static_cast<std::size_t>(t)]}, {"messages", ids[static_cast<std::size_t>(t)]}});
    }
    return ApiResponse::json(200, {{"threads", made}});
  });
}

}  // namespace nova::google_fake
