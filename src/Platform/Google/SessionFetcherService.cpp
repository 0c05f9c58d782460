#include "Platform/Google/SessionFetcherService.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Google/GoogleEndpoints.h"
#include "Platform/Google/detail/RetryingCall.h"
#include "Platform/Net/HttpClient.h"

namespace nova::google {

struct SessionFetcherService::Shared {
  std::shared_ptr<detail::CallEnvironment> environment = std::make_shared<detail::CallEnvironment>();
};

namespace {

using detail::Verdict;

class FetchCall final : public detail::RetryingCall {
 public:
  FetchCall(std::shared_ptr<detail::CallEnvironment> environment, net::HttpRequest request,
            SessionFetcherService::Completion completion)
      : RetryingCall(std::move(environment)),
        request_(std::move(request)),
        completion_(std::move(completion)),
        authorized_(SessionFetcherService::authorizes(request_.url)) {
    retry_query_.method = request_.method;
    retry_query_.changes_state = request_.method != "GET" && request_.method != "HEAD";
  }

 protected:
  bool wants_token() const override { return authorized_; }

  net::HttpRequest request(const std::string& token) override {
    net::HttpRequest request = request_;
    if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
    return request;
  }

  Verdict answered(net::HttpResponse response, int attempt) override {
    if (response.status >= 200 && response.status < 300) {
      finish([completion = completion_, body = std::move(response.body)]() mutable {
        completion(std::move(body), std::nullopt);
      });
      return Verdict::done;
    }
    GoogleError error = error_of(response);
    if (response.status == 401 && may_refresh_token()) return Verdict::retry_with_new_token;
    if (environment().retry.should_retry(retry_query_, error, attempt)) return retry_for(std::move(error));
    deliver(std::move(error));
    return Verdict::done;
  }

  const Query& retry_query() const override { return retry_query_; }

  void deliver(std::optional<GoogleError> error) override {
    finish([completion = completion_, error = error.value_or(GoogleError{})] { completion(std::nullopt, error); });
  }

  void deliver_cancelled() override {
    finish([completion = completion_] { completion(std::nullopt, detail::cancelled_error()); });
  }

 private:
  net::HttpRequest request_;
  SessionFetcherService::Completion completion_;
  bool authorized_;
  Query retry_query_;
};

}  // namespace

SessionFetcherService::SessionFetcherService(std::shared_ptr<Authorizer> authorizer, SessionFetcherSettings settings)
    : shared_(std::make_shared<Shared>()) {
  detail::CallEnvironment& environment = *shared_->environment;
  environment.retry = settings.retry;
  environment.clock = std::move(settings.clock);
  environment.authorizer = std::move(authorizer);
  environment.queue = settings.callback_queue ? std::move(settings.callback_queue) : DispatchQueue::global();
  environment.client = settings.http ? settings.http : &net::HttpClient::shared();
}

SessionFetcherService::~SessionFetcherService() = default;

std::shared_ptr<Authorizer> SessionFetcherService::authorizer() const { return shared_->environment->authorizer; }

bool SessionFetcherService::authorizes(const std::string& url) { return GoogleEndpoints::shared().is_google_url(url); }

std::shared_ptr<CallTicket> SessionFetcherService::fetch(net::HttpRequest request, Completion completion) {
  auto call = std::make_shared<FetchCall>(shared_->environment, std::move(request), std::move(completion));
  call->begin();
  return call;
}

}  // namespace nova::google
