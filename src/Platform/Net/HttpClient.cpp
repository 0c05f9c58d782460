#include "Platform/Net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace nova::net {
namespace {

HttpError::Kind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return HttpError::Kind::timed_out;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpError::Kind::cannot_connect;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: return HttpError::Kind::connection_lost;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return HttpError::Kind::tls;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpError::Kind::bad_url;
    case CURLE_FILESIZE_EXCEEDED: return HttpError::Kind::too_large;
    default: return HttpError::Kind::other;
  }
}

bool starts_with_caseless(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::string trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

}  // namespace

struct HttpClient::Impl : std::enable_shared_from_this<HttpClient::Impl> {
  struct Transfer;

  CURLM* multi = nullptr;
  std::thread worker;
  std::mutex mutex;
  std::vector<std::shared_ptr<Transfer>> to_add;
  std::vector<std::shared_ptr<Transfer>> to_cancel;
  std::unordered_map<Transfer*, std::shared_ptr<Transfer>> active;  // touched only by the worker
  HttpClientSettings settings;
  bool stopping = false;
  std::atomic<bool> ended{false};  // the transfer thread has left run()

  void wake() { curl_multi_wakeup(multi); }
  void run();
  void begin(const std::shared_ptr<Transfer>& transfer, const HttpClientSettings& current);
  void stop_all();
};

struct HttpClient::Impl::Transfer final : HttpTask, std::enable_shared_from_this<HttpClient::Impl::Transfer> {
  std::weak_ptr<Impl> owner;
  HttpRequest request;
  HttpCompletion completion;
  HttpProgressHandler progress;
  HttpResponse response;
  int64_t max_body_bytes = 0;
  bool too_large = false;  // the body went over max_body_bytes
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  std::atomic<bool> done{false};
  char error_buffer[CURL_ERROR_SIZE] = {};

  ~Transfer() override { release(); }

  void release() {
    if (easy) curl_easy_cleanup(easy);
    easy = nullptr;
    if (header_list) curl_slist_free_all(header_list);
    header_list = nullptr;
  }

  void cancel() override {
    auto impl = owner.lock();
    if (!impl || done.load()) return;
    {
      std::lock_guard lock(impl->mutex);
      impl->to_cancel.push_back(shared_from_this());
    }
    impl->wake();
  }

  // Runs the completion once, then lets go of everything the request held.
  void complete(std::optional<HttpResponse> answer, std::optional<HttpError> error) {
    if (done.exchange(true)) return;
    HttpCompletion call = std::move(completion);
    progress = nullptr;
    release();
    if (call) call(std::move(answer), std::move(error));
  }

  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Counted after curl has decoded the content, so a small compressed answer cannot grow past it.
    if (static_cast<int64_t>(transfer->response.body.size() + bytes) > transfer->max_body_bytes) {
      transfer->too_large = true;
      return 0;  // ends the transfer with a write error
    }
    transfer->response.body.append(data, bytes);
    return bytes;
  }

  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
      transfer->response.headers.clear();  // a new answer: an interim one or a redirect came before
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      transfer->response.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return size * count;
  }

  static int on_progress(void* user, curl_off_t to_receive, curl_off_t received, curl_off_t to_send, curl_off_t sent) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->progress) transfer->progress(HttpProgress{sent, to_send, received, to_receive});
    return 0;
  }
};

void HttpClient::Impl::begin(const std::shared_ptr<Transfer>& transfer, const HttpClientSettings& current) {
  CURL* easy = curl_easy_init();
  transfer->easy = easy;
  const HttpRequest& request = transfer->request;
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error_buffer);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // A request that starts encrypted stays encrypted: a redirect to plain http is refused.
  const bool secure = starts_with_caseless(request.url, "https:");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // every encoding curl can decode
  if (!current.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, current.ca_file.c_str());
  if (!current.user_agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, current.user_agent.c_str());
  transfer->max_body_bytes = std::max<int64_t>(0, current.max_body_bytes);
  // An answer that announces a larger length is refused before its body is read.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer->max_body_bytes));

  long seconds = std::max<long>(1, static_cast<long>((request.timeout.count() + 999) / 1000));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, seconds);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);

  if (request.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (!request.body.empty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    transfer->header_list = curl_slist_append(transfer->header_list, line.c_str());
  }
  // curl would otherwise add "Expect: 100-continue" to larger uploads and wait for it.
  transfer->header_list = curl_slist_append(transfer->header_list, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->header_list);

  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
  if (transfer->progress) {
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  }
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    transfer->complete(std::nullopt, HttpError{HttpError::Kind::other, 0, "cannot start the transfer"});
    return;
  }
  active.emplace(transfer.get(), transfer);
}

void HttpClient::Impl::run() {
  for (;;) {
    std::vector<std::shared_ptr<Transfer>> adds;
    std::vector<std::shared_ptr<Transfer>> cancels;
    HttpClientSettings current;
    {
      std::lock_guard lock(mutex);
      if (stopping) break;
      adds.swap(to_add);
      cancels.swap(to_cancel);
      if (!adds.empty()) current = settings;
    }
    for (auto& transfer : adds) {
      if (!transfer->done) begin(transfer, current);
    }
    for (auto& transfer : cancels) {
      if (active.erase(transfer.get()) > 0) curl_multi_remove_handle(multi, transfer->easy);
      transfer->complete(std::nullopt, HttpError{HttpError::Kind::cancelled, CURLE_ABORTED_BY_CALLBACK, "cancelled"});
    }

    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* raw = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
      CURLcode result = message->data.result;
      curl_multi_remove_handle(multi, message->easy_handle);
      auto found = active.find(raw);
      if (found == active.end()) continue;
      std::shared_ptr<Transfer> transfer = std::move(found->second);
      active.erase(found);
      if (result == CURLE_OK) {
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &transfer->response.status);
        char* final_url = nullptr;
        curl_easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &final_url);
        if (final_url) transfer->response.url = final_url;
        transfer->complete(std::move(transfer->response), std::nullopt);
      } else if (transfer->too_large || result == CURLE_FILESIZE_EXCEEDED) {
        transfer->response.body.clear();
        transfer->response.body.shrink_to_fit();
        transfer->complete(std::nullopt,
                           HttpError{HttpError::Kind::too_large, static_cast<int>(result),
                                     "the answer is larger than " + std::to_string(transfer->max_body_bytes) + " bytes"});
      } else {
        std::string text = transfer->error_buffer[0] ? transfer->error_buffer : curl_easy_strerror(result);
        transfer->complete(std::nullopt, HttpError{kind_of(result), static_cast<int>(result), text});
      }
    }
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  stop_all();
  ended.store(true);
}

void HttpClient::Impl::stop_all() {
  std::vector<std::shared_ptr<Transfer>> left;
  for (auto& [raw, transfer] : active) left.push_back(transfer);
  active.clear();
  {
    std::lock_guard lock(mutex);
    left.insert(left.end(), to_add.begin(), to_add.end());
    to_add.clear();
    to_cancel.clear();
  }
  for (auto& transfer : left) {
    if (transfer->easy) curl_multi_remove_handle(multi, transfer->easy);
    transfer->complete(std::nullopt, HttpError{HttpError::Kind::cancelled, CURLE_ABORTED_BY_CALLBACK, "cancelled"});
  }
}

HttpClient::HttpClient(HttpClientSettings settings) : impl_(std::make_shared<Impl>()) {
  static std::once_flag curl_ready;
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  impl_->settings = std::move(settings);
  impl_->multi = curl_multi_init();
  impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

HttpClient::~HttpClient() {
  close();
  if (impl_->worker.joinable()) impl_->worker.join();
  curl_multi_cleanup(impl_->multi);
}

void HttpClient::close() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake();
}

bool HttpClient::closed() {
  if (!impl_->ended.load()) return false;
  if (impl_->worker.joinable()) impl_->worker.join();
  return true;
}

HttpClient& HttpClient::shared() {
  static HttpClient* client = new HttpClient();  // lives as long as the process
  return *client;
}

void HttpClient::set_settings(HttpClientSettings settings) {
  std::lock_guard lock(impl_->mutex);
  impl_->settings = std::move(settings);
}

std::shared_ptr<HttpTask> HttpClient::start(HttpRequest request, HttpCompletion completion,
                                            HttpProgressHandler progress) {
  auto transfer = std::make_shared<Impl::Transfer>();
  transfer->owner = impl_;
  transfer->request = std::move(request);
  transfer->completion = std::move(completion);
  transfer->progress = std::move(progress);
  bool refused = false;
  {
    std::lock_guard lock(impl_->mutex);
    refused = impl_->stopping;
    if (!refused) impl_->to_add.push_back(transfer);
  }
  if (refused) {
    transfer->complete(std::nullopt, HttpError{HttpError::Kind::cancelled, CURLE_ABORTED_BY_CALLBACK, "cancelled"});
  } else {
    impl_->wake();
  }
  return transfer;
}

}  // namespace nova::net
