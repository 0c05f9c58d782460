// The table of API methods: an HTTP method and a path pattern ("/gmail/v1/users/{userId}/labels")
// for each, with the API's method name, whether it needs a bearer token and its quota cost.
#pragma once

#include "core/Http.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nova::google_fake {

struct Account;

// What a handler gets: the request, the decoded path parameters and, for methods that need a
// bearer token, the account that the token belongs to.
struct CallContext {
  const ApiRequest& request;
  std::map<std::string, std::string> path;
  Account* account = nullptr;

  const std::string& path_param(const std::string& name) const { return path.at(name); }
};

using Handler = std::function<ApiResponse(CallContext&)>;

enum class Access { open, bearer };

struct Route {
  std::string http_method;
  std::vector<std::string> segments;  // literal segments, or "{name}" for a parameter
  std::string api_method;             // "gmail.users.messages.get"
  Access access = Access::bearer;
  int quota_units = 0;
  Handler handler;
};

struct RouteMatch {
  const Route* route = nullptr;
  std::map<std::string, std::string> path;
};

class Router {
 public:
  void add(std::string http_method, const std::string& pattern, std::string api_method, Access access, int quota_units,
           Handler handler);
  // The first route whose method and pattern fit; literal segments win over parameters.
  std::optional<RouteMatch> match(const std::string& http_method, const std::string& raw_path) const;

 private:
  std::vector<Route> routes_;
};

std::vector<std::string> split_path(const std::string& path);

}  // namespace nova::google_fake
