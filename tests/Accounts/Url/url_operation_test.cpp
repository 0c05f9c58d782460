/*
 * Runs the URL operations against a real HTTP server on the loopback address and checks what they
 * make of a status, a body, a cancel and a failed connection. An operation sends a plain GET when
 * its `url` is set and otherwise asks build_request for the request. The answer passes through
 * complete_response and becomes the result: text for VLMUrlConnOperation, parsed JSON for
 * VLMUrlJsonConnOperation. The HTTP status is not turned into an error; a subclass that needs it
 * has to read it in complete_response, as BuiltRequestOperation does.
 */
#include "Accounts/Url/VLMUrlConnOperation.h"
#include "Core/Errors/VLMErrorEnums.h"

#include "support/LoopbackHttpServer.h"
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A URL operation whose request comes from build_request, and which records the response.
class BuiltRequestOperation : public VLMUrlJsonConnOperation {
 public:
  std::string built_url;
  // Counts the calls of build_request, which may run on another thread than the test that reads
  // it.
  std::atomic<int> built{0};
  std::optional<long> status;

  nova::net::HttpRequest build_request() override {
    ++built;
    nova::net::HttpRequest request;
    request.method = "POST";
    request.url = built_url;
    request.body = R"({"hello":"world"})";
    request.headers = {{"Content-Type", "application/json"}};
    return request;
  }
  void complete_response(VLMValue result, std::optional<nova::net::HttpResponse> response,
                         std::optional<VLMError> error) override {
    // The status has to be read before the next line moves the response away. An operation that
    // fails without a response leaves `status` empty.
    if (response) status = response->status;
    // The outcome still has to go to the base class, or the test would find no result on the
    // operation.
    VLMUrlConnOperation::complete_response(std::move(result), std::move(response), std::move(error));
  }
};

class UrlOperationTest : public ::testing::Test {
 protected:
  // The routes are added before the server starts, so no request can arrive while they are still
  // being set.
  void SetUp() override {
    server_.Get("/error-page", [](const httplib::Request&, httplib::Response& res) {
      res.status = 503;
      res.set_content("<html>down</html>", "text/html");
    });
    server_.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server_.Get("/json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"ip":"192.0.2.1","n":[1,2]})", "application/json");
    });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      // 201 and not the usual 200, so that a test can tell the echoed request from the answer of
      // "/json".
      res.status = 201;
      res.set_content(req.body, "application/json");
    });
    server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // Far longer than the 200 ms the cancel test waits, so its request is still open when it is
      // cancelled.
      std::this_thread::sleep_for(1500ms);
      res.set_content("{}", "application/json");
    });
    loopback_.start();
  }
  std::string url(const std::string& path) const { return loopback_.url(path); }

  template <class Op>
  std::shared_ptr<Op> run(std::shared_ptr<Op> op) {
    queue_.add_operation(op);
    // Waiting here lets the tests read result and error without further locking.
    queue_.wait_until_all_operations_are_finished();
    return op;
  }
  template <class Op>
  std::shared_ptr<Op> get(const std::string& path) {
    auto op = std::make_shared<Op>();
    op->url = url(path);
    return run(op);
  }

  httplib::Server server_;
  // Refers to server_ and so has to be declared after it. Members are destroyed in reverse order:
  // first the queue, then the loopback helper, and the server last.
  nova::test::LoopbackHttpServer loopback_{server_};
  nova::OperationQueue queue_{"url_test"};
};

}  // namespace

// A 503 is no error in itself. The plain operation returns the page as text, and the JSON one
// fails just because "<html>" does not parse.
TEST_F(UrlOperationTest, ErrorStatusWithNonJsonBody) {
  auto plain = get<VLMUrlConnOperation>("/error-page");
  EXPECT_FALSE(plain->error());
  ASSERT_TRUE(plain->result().is<std::string>());
  EXPECT_EQ(*plain->result().get<std::string>(), "<html>down</html>");

  auto json = get<VLMUrlJsonConnOperation>("/error-page");
  ASSERT_TRUE(json->error());
  EXPECT_EQ(json->error()->domain(), "json");
  EXPECT_FALSE(json->result());
}

TEST_F(UrlOperationTest, EmptyBodyGivesNeitherResultNorError) {
  // The cast gives both pointers the same type, which the braced list needs. For the JSON
  // operation this also shows that an empty body is not handed to the parser, which would reject
  // it.
  for (auto op : {get<VLMUrlConnOperation>("/empty"), std::static_pointer_cast<VLMUrlConnOperation>(
                                                           get<VLMUrlJsonConnOperation>("/empty"))}) {
    EXPECT_FALSE(op->result());
    EXPECT_FALSE(op->error());
  }
}

TEST_F(UrlOperationTest, JsonBodyBecomesTheResult) {
  auto op = get<VLMUrlJsonConnOperation>("/json");
  ASSERT_TRUE(op->result().is<nlohmann::json>());
  EXPECT_EQ(op->result().get<nlohmann::json>()->at("ip"), "192.0.2.1");
}

TEST_F(UrlOperationTest, WithoutUrlTheBuiltRequestIsSentAndTheStatusReachesCompleteResponse) {
  auto op = std::make_shared<BuiltRequestOperation>();
  op->built_url = url("/echo");
  run(op);
  // build_request runs once for each request sent; a second call here would mean that the request
  // was built or sent twice.
  EXPECT_EQ(op->built.load(), 1);
  EXPECT_EQ(op->status, 201);
  EXPECT_EQ(op->result().get<nlohmann::json>()->at("hello"), "world");
}

// Both addresses are set, and the 200 from "/json" shows which one was used; "/echo" would have
// answered 201.
TEST_F(UrlOperationTest, UrlWinsOverBuildRequest) {
  auto op = std::make_shared<BuiltRequestOperation>();
  op->url = url("/json");
  op->built_url = url("/echo");
  run(op);
  EXPECT_EQ(op->built.load(), 0);
  EXPECT_EQ(op->status, 200);
}

TEST_F(UrlOperationTest, NoUrlAndNoRequestFailsWithInvalidParameter) {
  auto op = run(std::make_shared<VLMUrlConnOperation>());
  ASSERT_TRUE(op->error());
  EXPECT_TRUE(op->error()->is(operation_error::invalid_parameter));
}

TEST_F(UrlOperationTest, CancelInFlightCancelsTheTask) {
  auto op = std::make_shared<VLMUrlConnOperation>();
  op->url = url("/slow");
  queue_.add_operation(op);
  // Gives the request time to reach the server, so that the cancel hits a running transfer and not
  // an operation that is still queued.
  std::this_thread::sleep_for(200ms);
  op->cancel();
  queue_.wait_until_all_operations_are_finished();
  EXPECT_TRUE(op->is_cancelled());
  // Left alone, the operation would have returned "{}" after 1.5 seconds.
  EXPECT_FALSE(op->result());
}

TEST_F(UrlOperationTest, TransportErrorIsTheOperationsError) {
  auto op = std::make_shared<VLMUrlConnOperation>();
  // Port 1 normally has no listener, so the connection is refused at once and no response exists.
  op->url = "http://127.0.0.1:1/";
  run(op);
  ASSERT_TRUE(op->error());
  EXPECT_EQ(op->error()->domain(), "http");
}
