// The base of every Gmail and Calendar REST call: executes one query (a single query or a batch)
// with the account's service. Subclasses build the query in build_query and may turn the
// client's result into their own in query_completed.
//
// The result with the base query_completed: for a single query the answer's JSON text (absent
// when the answer had no body), for a batch the nova::google::BatchResult with each part's
// success or failure; failures inside a batch are not the operation's error. A build_query that
// throws gmail_error.skip_execute_query finishes the operation with neither result nor error.
//
// Threads: completions arrive on the service's concurrent callback queue (labelled with the
// account's mail and "_gmail" or "_calendar"); query_completed runs there.
#pragma once

#include "Accounts/Google/VLMServiceFetcherGmailOperation.h"
#include "Platform/Google/ServiceQuery.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class VLMQueryServiceConnGmailOperation : public VLMServiceFetcherGmailOperation {
 public:
  using UploadProgressBlock = std::function<void(std::shared_ptr<nova::google::CallTicket> ticket,
                                                 std::uint64_t bytes_sent, std::uint64_t total_bytes)>;

  // Executed unchanged when present; otherwise build_query makes the query.
  std::optional<nova::google::ServiceQuery> query;
  // Page size put on list queries.
  std::uint64_t gmail_max_results = 40;
  // The query's retry parameter.
  bool retryEnabled = true;
  // The client never fetches further pages by itself; callers page with page_token.
  bool should_fetch_next_page = false;
  // Page to ask for on list queries (the first page when absent).
  std::optional<std::string> page_token;
  // When the query was last sent.
  std::optional<std::chrono::system_clock::time_point> start_date;
  // Upload progress of the query's request body (single queries only).
  UploadProgressBlock upload_progress_block;

  // The ticket of the query in flight, or null (also once the operation has finished).
  std::shared_ptr<nova::google::CallTicket> ticket() const;

  // ---- Own virtual operations, in slot order -------------------------------------------------
  // The base finishes with them.
  virtual void query_completed(VLMValue result, std::optional<VLMError> error);
  // The base fails with gmail_error.missing_query; every subclass overrides it.
  virtual nova::google::ServiceQuery build_query();

  void run_with_fetcher(std::shared_ptr<VLMGoogleServiceFetcher> fetcher) override;
  // Cancels the operation and the query in flight.
  void cancel() override;
  // Finishes as the base does, then lets go of the ticket: the call holds its completion, and
  // the completion the operation, so a ticket kept past the finish would keep the operation,
  // and its answer, alive for good.
  void finish_operation(VLMValue result, std::optional<VLMError> error, bool change_state) override;

  // Puts the page token (none when absent) and the page size on users.messages.list,
  // users.threads.list and users.history.list queries; other queries stay as they are.
  static void apply_paging(nova::google::Query& query, const std::optional<std::string>& page_token,
                           std::uint64_t max_results);

 private:
  void set_ticket(std::shared_ptr<nova::google::CallTicket> ticket);

  mutable std::mutex ticket_mutex_;
  std::shared_ptr<nova::google::CallTicket> ticket_;
};
