// The four web services of the newsletter sign-up as one loopback HTTP peer: the check page,
// the IP echo service, the IP-to-country service and the cloud function. Each answers what
// the test sets and records what it was asked. The fixture points the newsletter settings at
// them and leaves the shared VLMLocalInfo and settings empty again afterwards.
#pragma once

#include "Accounts/Newsletter/VLMLocalInfo.h"
#include "Accounts/Newsletter/VLMNewsletterSettings.h"
#include "Platform/Dispatch/OperationQueue.h"

#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nova::test {

struct StubRequest {
  std::string path;
  std::map<std::string, std::string> query;
  std::map<std::string, std::string> headers;
  std::string body;
};

class NewsletterStubs : public ::testing::Test {
 protected:
  static constexpr const char* kToken = "0123abcd-4567-89ef-0123-456789abcdef";
  static constexpr const char* kApiKey = "0123456789abcdef0123456789abcdef-us12";
  static constexpr const char* kCredential = "abcdefghijklmnopqrs:tuvwxyz0123456789AB";
  static constexpr const char* kHeaderName = "xnewsletterguardaa1";

  // What the services answer; a page or object that is absent answers with an empty 404.
  std::optional<std::string> check_page = "<html><body>Current IP Address: 198.51.100.7</body></html>";
  std::optional<std::string> echo_answer = R"({"ip":"203.0.113.9","cc":"NL"})";
  std::optional<std::string> country_answer =
      R"({"country_code":"FR","continent_code":"EU","country":"France"})";
  std::string signup_answer = "nl_kok";

  void SetUp() override {
    route_get("/cgi-bin/check_ip.cgi", &check_page);
    route_get("/echo", &echo_answer);
    route_get("/country", &country_answer);
    server_.Post("/nl1", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_content(signup_answer, "text/plain");
    });
    loopback_.start();
    VLMNewsletterSettings settings;
    settings.check_page_address = loopback_.url("");
    settings.ip_echo_address = loopback_.url("/echo");
    settings.ip_country_address = loopback_.url("/country");
    settings.ip_country_token = kToken;
    settings.cloud_function_address = loopback_.url("/");
    settings.mailing_list_api_key = kApiKey;
    settings.list_identifier = "0a1b2c3d4e";
    settings.cloud_function_credential = kCredential;
    settings.credential_header_name = kHeaderName;
    settings.installation_id = "install-1";
    VLMNewsletterSettings::set_shared(settings);
    clear_local_info();
  }

  void TearDown() override {
    loopback_.stop();
    VLMNewsletterSettings::set_shared({});
    clear_local_info();
  }

  static void clear_local_info() {
    VLMLocalInfo& info = VLMLocalInfo::shared();
    info.set_my_ip(std::nullopt);
    info.set_my_country_code(std::nullopt);
    info.set_my_country_name(std::nullopt);
    info.set_my_continent_code(std::nullopt);
    info.set_my_mail_chimp_list(std::nullopt);
  }

  template <class Op>
  std::shared_ptr<Op> run(std::shared_ptr<Op> op) {
    queue_.add_operation(op);
    queue_.wait_until_all_operations_are_finished();
    return op;
  }

  // The requests the services received, in order.
  std::vector<StubRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& request : requests()) out.push_back(request.path);
    return out;
  }

  httplib::Server server_;
  LoopbackHttpServer loopback_{server_};
  OperationQueue queue_{"newsletter_test"};

 private:
  void route_get(const std::string& path, std::optional<std::string>* answer) {
    server_.Get(path, [this, answer](const httplib::Request& req, httplib::Response& res) {
      record(req);
      if (*answer) {
        res.set_content(**answer, "text/html");
      } else {
        res.status = 404;
      }
    });
  }
  void record(const httplib::Request& req) {
    StubRequest request{req.path, {}, {}, req.body};
    for (const auto& [name, value] : req.params) request.query[name] = value;
    for (const auto& [name, value] : req.headers) request.headers[name] = value;
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }

  std::mutex mutex_;
  std::vector<StubRequest> requests_;
};

// Makes `name` the default locale while it lives.
class DefaultLocale {
 public:
  explicit DefaultLocale(const char* name) : saved_(icu::Locale::getDefault()) { set(icu::Locale(name)); }
  ~DefaultLocale() { set(saved_); }
  DefaultLocale(const DefaultLocale&) = delete;
  DefaultLocale& operator=(const DefaultLocale&) = delete;

 private:
  static void set(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(locale, status);
  }
  icu::Locale saved_;
};

}  // namespace nova::test
