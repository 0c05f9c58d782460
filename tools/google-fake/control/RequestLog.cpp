#include "control/RequestLog.h"

#include "core/Encoding.h"

namespace nova::google_fake {

namespace {

constexpr std::size_t max_entries = 20000;
const char* const masked = "[redacted]";

bool is_secret_parameter(const std::string& name) {
  for (const char* secret : {"access_token", "oauth_token", "code", "code_verifier", "refresh_token", "client_secret",
                             "token", "id_token", "assertion", "key"}) {
    if (name == secret) return true;
  }
  return false;
}

}  // namespace

HeaderList redact_headers(const HeaderList& headers) {
  HeaderList out;
  for (const auto& [name, value] : headers) {
    if (iequals(name, "Authorization") || iequals(name, "Proxy-Authorization")) {
      const auto space = value.find(' ');
      out.emplace_back(name, space == std::string::npos ? masked : value.substr(0, space + 1) + masked);
    } else if (iequals(name, "Cookie") || iequals(name, "Set-Cookie")) {
      out.emplace_back(name, masked);
    } else {
      out.emplace_back(name, value);
    }
  }
  return out;
}

std::string redact_query(const std::string& query) {
  std::string out;
  std::size_t start = 0;
  while (start <= query.size() && !query.empty()) {
    const auto amp = query.find('&', start);
    const std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    const auto eq = pair.find('=');
    const std::string name = percent_decode(pair.substr(0, eq), true);
    if (!out.empty()) out += '&';
    out += (eq != std::string::npos && is_secret_parameter(name)) ? pair.substr(0, eq + 1) + masked : pair;
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return out;
}

int RequestLog::begin(const ApiRequest& request, int batch_parent, const std::string& content_id) {
  Entry entry;
  entry.seq = next_seq_++;
  entry.method = request.method;
  entry.path = request.path;
  entry.query = redact_query(request.query);
  entry.headers = redact_headers(request.headers);
  entry.batch_parent = batch_parent;
  entry.content_id = content_id;
  entries_.push_back(std::move(entry));
  if (entries_.size() > max_entries) entries_.pop_front();
  return entries_.back().seq;
}

RequestLog::Entry* RequestLog::find(int seq) {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->seq == seq) return &*it;
  }
  return nullptr;
}

void RequestLog::finish(int seq, int status, const std::string& api_method, const std::string& account, int fault_id) {
  if (Entry* entry = find(seq)) {
    entry->status = status;
    entry->api_method = api_method;
    entry->account = account;
    entry->fault_id = fault_id;
  }
}

void RequestLog::set_batch_parts(int seq, int parts) {
  if (Entry* entry = find(seq)) entry->batch_parts = parts;
}

nlohmann::json RequestLog::list(int since) const {
  nlohmann::json requests = nlohmann::json::array();
  for (const auto& entry : entries_) {
    if (entry.seq <= since) continue;
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : entry.headers) headers[name] = value;
    nlohmann::json item = {{"seq", entry.seq},
                           {"method", entry.method},
                           {"path", entry.path},
                           {"query", entry.query},
                           {"params", nlohmann::json::object()},
                           {"headers", headers},
                           {"status", entry.status},
                           {"api_method", entry.api_method},
                           {"account", entry.account}};
    for (const auto& [name, value] : parse_query(entry.query)) item["params"][name].push_back(value);
    if (entry.batch_parts >= 0) item["batch_parts"] = entry.batch_parts;
    if (entry.batch_parent) item["batch"] = entry.batch_parent;
    if (!entry.content_id.empty()) item["content_id"] = entry.content_id;
    if (entry.fault_id) item["fault"] = entry.fault_id;
    requests.push_back(std::move(item));
  }
  return {{"requests", requests}};
}

}  // namespace nova::google_fake
