// The record of every API request (batch parts included) for tests to assert on: method,
// path, query and headers with every secret masked, the API method, the account, the status,
// and for a batch the number of its parts.
#pragma once

#include "core/Http.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <string>

namespace nova::google_fake {

class RequestLog {
 public:
  // Starts an entry; `batch_parent` is the sequence number of the enclosing batch (0: none).
  int begin(const ApiRequest& request, int batch_parent, const std::string& content_id);
  void finish(int seq, int status, const std::string& api_method, const std::string& account, int fault_id);
  void set_batch_parts(int seq, int parts);
  nlohmann::json list(int since) const;
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    int seq = 0;
    std::string method, path, query;
    HeaderList headers;
    int status = 0;
    std::string api_method, account;
    int batch_parts = -1;
    int batch_parent = 0;
    std::string content_id;
    int fault_id = 0;
  };
  Entry* find(int seq);

  std::deque<Entry> entries_;
  int next_seq_ = 1;
};

// Masks the secrets of a header list and of a query string (tokens, codes, verifiers).
HeaderList redact_headers(const HeaderList& headers);
std::string redact_query(const std::string& query);

}  // namespace nova::google_fake
