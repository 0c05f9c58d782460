// The service as a whole: every request goes through one pipeline (request log, fault rules,
// route, bearer token, quota, handler), batch parts included. Thread-safe: one mutex guards
// the state, and fault delays are waited out without it.
#pragma once

#include "core/Http.h"
#include "core/Router.h"
#include "server/FakeState.h"

#include <mutex>

namespace nova::google_fake {

class GoogleFake {
 public:
  // Loads the seed folder of the options, if any; throws SeedError when it cannot.
  explicit GoogleFake(Options options);
  GoogleFake(const GoogleFake&) = delete;
  GoogleFake& operator=(const GoogleFake&) = delete;

  ApiResponse handle(const ApiRequest& request);

 private:
  ApiResponse handle_control(const ApiRequest& request);
  ApiResponse handle_batch(const ApiRequest& request, const std::string& api_prefix);
  ApiResponse handle_call(const ApiRequest& request, int batch_parent, const std::string& content_id);
  // Runs a matched route under the lock: bearer token, quota, handler.
  ApiResponse run_route(const ApiRequest& request, const RouteMatch& match, std::string& account);

  std::mutex mutex_;
  FakeState state_;
  Router api_;
  Router control_;
};

}  // namespace nova::google_fake
