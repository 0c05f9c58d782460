#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"

#include "Accounts/Google/VLMGmailUtility.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMDataOperation.h"

#include <algorithm>
#include <array>
#include <string_view>

using nova::google::BatchQuery;
using nova::google::BatchResult;
using nova::google::GoogleError;
using nova::google::Query;
using nova::google::QueryResult;

namespace {

// "/gmail/v1/users/{user}/{list}" for the three list calls that page.
bool is_paged_list(const Query& query) {
  if (query.method != "GET") return false;
  constexpr std::string_view prefix = "/gmail/v1/users/";
  std::string_view path = query.path;
  if (path.substr(0, prefix.size()) != prefix) return false;
  path.remove_prefix(prefix.size());
  const size_t slash = path.find('/');
  if (slash == 0 || slash == std::string_view::npos) return false;
  const std::string_view list = path.substr(slash + 1);
  constexpr std::array<std::string_view, 3> lists = {"messages", "threads", "history"};
  return std::find(lists.begin(), lists.end(), list) != lists.end();
}

}  // namespace

nova::google::ServiceQuery VLMQueryServiceConnGmailOperation::build_query() { throw VLMError(gmail_error::missing_query); }

void VLMQueryServiceConnGmailOperation::query_completed(VLMValue result, std::optional<VLMError> error) {
  finish(std::move(result), std::move(error));
}

std::shared_ptr<nova::google::CallTicket> VLMQueryServiceConnGmailOperation::ticket() const {
  std::lock_guard lock(ticket_mutex_);
  return ticket_;
}

void VLMQueryServiceConnGmailOperation::set_ticket(std::shared_ptr<nova::google::CallTicket> ticket) {
  {
    std::lock_guard lock(ticket_mutex_);
    // The answer may have come, and finished the operation, before the call returned its ticket.
    if (!is_finished()) ticket_ = ticket;
  }
  // A cancel that came while the query was being sent missed the ticket.
  if (is_cancelled() && ticket) ticket->cancel();
}

void VLMQueryServiceConnGmailOperation::apply_paging(Query& query, const std::optional<std::string>& page_token,
                                                     std::uint64_t max_results) {
  if (!is_paged_list(query)) return;
  std::erase_if(query.parameters, [](const auto& parameter) {
    return parameter.first == "pageToken" || parameter.first == "maxResults";
  });
  if (page_token) query.parameters.emplace_back("pageToken", *page_token);
  query.parameters.emplace_back("maxResults", std::to_string(max_results));
}

void VLMQueryServiceConnGmailOperation::run_with_fetcher(std::shared_ptr<VLMGoogleServiceFetcher> fetcher) {
  nova::google::ServiceQuery call;
  if (query) {
    call = *query;
  } else {
    try {
      call = build_query();
    } catch (const VLMError& error) {
      if (!error.is(gmail_error::skip_execute_query)) throw;
      finish(VLMValue(), std::nullopt);  // nothing to send
      return;
    }
  }

  auto self = std::static_pointer_cast<VLMQueryServiceConnGmailOperation>(shared_operation());
  // Completions of a cancelled operation are dropped: its cancel has finished it already.
  auto complete = [self](VLMValue result, std::optional<VLMError> error) {
    if (self->is_cancelled()) return;
    try {
      self->query_completed(std::move(result), std::move(error));
    } catch (...) {
      self->finish(VLMValue(), vlm_transaction_error(std::current_exception()));
    }
  };

  start_date = std::chrono::system_clock::now();
  if (auto* single = std::get_if<Query>(&call)) {
    apply_paging(*single, page_token, gmail_max_results);
    single->retry = retryEnabled;
    nova::net::HttpProgressHandler progress;
    if (upload_progress_block) {
      std::weak_ptr<VLMQueryServiceConnGmailOperation> weak = self;
      progress = [weak](const nova::net::HttpProgress& step) {
        auto op = weak.lock();
        if (!op || !op->upload_progress_block) return;
        op->upload_progress_block(op->ticket(), static_cast<std::uint64_t>(step.bytes_sent),
                                  static_cast<std::uint64_t>(step.bytes_to_send));
      };
    }
    set_ticket(fetcher->service->execute(
        std::move(*single),
        [complete](QueryResult answer) {
          if (answer.error) {
            complete(VLMValue(), VLMGmailUtility::error_of(*answer.error));
          } else if (answer.body.empty()) {
            complete(VLMValue(), std::nullopt);
          } else {
            complete(std::move(answer.body), std::nullopt);
          }
        },
        std::move(progress)));
    return;
  }

  BatchQuery& batch = std::get<BatchQuery>(call);
  for (auto& part : batch.parts) part.query.retry = retryEnabled;
  set_ticket(fetcher->service->execute_batch(
      std::move(batch.parts), [complete](std::optional<BatchResult> result, std::optional<GoogleError> error) {
        if (error) {
          complete(VLMValue(), VLMGmailUtility::error_of(*error));
        } else {
          complete(std::move(result).value_or(BatchResult{}), std::nullopt);
        }
      }));
}

void VLMQueryServiceConnGmailOperation::finish_operation(VLMValue result, std::optional<VLMError> error,
                                                         bool change_state) {
  // The ticket's completion may hold the last reference to this operation.
  const VLMOperationPtr self = shared_operation();
  VLMServiceFetcherGmailOperation::finish_operation(std::move(result), std::move(error), change_state);
  // Set finished before the ticket is taken: a ticket stored later sees the state (set_ticket).
  std::shared_ptr<nova::google::CallTicket> ended;
  std::lock_guard lock(ticket_mutex_);
  ended.swap(ticket_);
}

void VLMQueryServiceConnGmailOperation::cancel() {
  std::shared_ptr<nova::google::CallTicket> running = ticket();
  // The operation is marked cancelled before its ticket: the ticket's cancelled completion may
  // come back at once on the callback queue, and must find the operation cancelled already so
  // that it is dropped instead of finishing the operation with a transport error.
  VLMServiceFetcherGmailOperation::cancel();
  if (running) running->cancel();
}
