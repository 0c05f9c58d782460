/*
 * Runs HttpClient against httplib servers on the loopback address and checks how requests end:
 * with a response, whatever its status, or with an error of a given kind. The fixture registers
 * its handlers and then starts the server, while fetch turns the client's callback into a blocking
 * call. The TLS tests first make a certificate, then a server that uses it, then clients that do
 * or don't accept it. Tests about cancelling use slow handlers and short sleeps to act while a
 * request is under way.
 */
#include "Platform/Net/HttpClient.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace nova::net;
using namespace std::chrono_literals;

namespace {

// The two arguments of a completion, kept together. The tests read `response` after success and
// `error` after a failure of the transfer; a status such as 500 counts as a response.
struct Outcome {
  std::optional<HttpResponse> response;
  std::optional<HttpError> error;
};

// Runs one request and waits for its completion.
Outcome fetch(HttpClient& client, HttpRequest request, HttpProgressHandler progress = {}) {
  // Lives on this stack frame and is captured by reference, so fetch must not return before the
  // handler has run. A second completion of the same request would make set_value throw.
  std::promise<Outcome> done;
  client.start(std::move(request), [&](auto response, auto error) { done.set_value({std::move(response), std::move(error)}); },
               std::move(progress));
  // Waits for the handler, which keeps `done` in place for it. Asking for the future this late is
  // fine: the promise holds a value that was set earlier.
  return done.get_future().get();
}

// The default of 60 s is far above the 3 s of the slowest handler here, so a request times out
// only in the test that passes a shorter limit.
HttpRequest get(std::string url, std::chrono::milliseconds timeout = 60s) {
  HttpRequest request;
  request.url = std::move(url);
  request.timeout = timeout;
  return request;
}

// A self-signed certificate for 127.0.0.1 and its key, made in `folder`.
struct LoopbackCertificate {
  std::string cert;
  std::string key;
};
// Needs the openssl program. A failure is only recorded, since ASSERT cannot leave a function that
// returns a value; callers therefore check HasFailure before they use the files.
LoopbackCertificate make_loopback_certificate(const nova::test::ScratchFolder& folder) {
  LoopbackCertificate made{(folder / "cert.pem").string(), (folder / "key.pem").string()};
  // The tests connect by address, so the address itself has to be in subjectAltName; the name
  // localhost would not match it. `-nodes` leaves the key without a passphrase, so the server can
  // load it unattended.
  std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + made.key + " -out " + made.cert +
                        " -days 1 -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return made;
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Answer", "42");
      res.set_content("hello", "text/plain");
    });
    server_.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("<html>oops</html>", "text/html");
    });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.method + " " + req.get_header_value("Content-Type") + " " + req.body, "text/plain");
    });
    // Three seconds is longer than both the 1 s timeout and the 200 ms wait before the cancel in
    // the tests that ask for this path.
    server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(3s);
      res.set_content("late", "text/plain");
    });
    // 1 << 20 is 1,048,576 bytes; the rows of the body cap test sit exactly at this size and one
    // byte below it.
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(1 << 20, 'x'), "application/octet-stream");
    });
    server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    // 4 MB that the server compresses (text is compressible and the client accepts every
    // encoding it can decode) to a few kilobytes on the wire.
    server_.Get("/expands", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4 << 20, 'x'), "text/plain");
    });
    loopback_.start();
  }

  // The order matters: loopback_ is built on server_, and as members are destroyed in reverse, the
  // client goes first, while the server its requests talk to is still there.
  httplib::Server server_;
  nova::test::LoopbackHttpServer loopback_{server_};
  HttpClient client_;
};

}  // namespace

TEST_F(HttpClientTest, AnswersCarryStatusHeadersBodyAndFinalUrl) {
  Outcome ok = fetch(client_, get(loopback_.url("/hello")));
  ASSERT_TRUE(ok.response) << ok.error->text();
  EXPECT_EQ(ok.response->status, 200);
  EXPECT_EQ(ok.response->body, "hello");
  // The server sent `X-Answer`: header names are looked up without regard to case.
  EXPECT_EQ(ok.response->header("x-answer"), "42");

  Outcome moved = fetch(client_, get(loopback_.url("/redirect")));
  ASSERT_TRUE(moved.response);
  EXPECT_EQ(moved.response->body, "hello");
  // The URL is the one that gave the answer, after the redirect, not the one asked for.
  EXPECT_EQ(moved.response->url, loopback_.url("/hello"));

  // An error status is an answer, not a transport error.
  Outcome broken = fetch(client_, get(loopback_.url("/broken")));
  ASSERT_TRUE(broken.response);
  EXPECT_FALSE(broken.error);
  EXPECT_EQ(broken.response->status, 500);
  EXPECT_EQ(broken.response->body, "<html>oops</html>");
}

TEST_F(HttpClientTest, SendsMethodHeadersAndBody) {
  HttpRequest request = get(loopback_.url("/echo"));
  request.method = "POST";
  request.headers = {{"Content-Type", "application/json"}};
  request.body = R"({"a":1})";
  Outcome outcome = fetch(client_, request);
  ASSERT_TRUE(outcome.response);
  // The handler joins method, content type and body with spaces, so one comparison covers all
  // three.
  EXPECT_EQ(outcome.response->body, R"(POST application/json {"a":1})");
}

TEST_F(HttpClientTest, CancelInFlightEndsOnceWithTheCancelledError) {
  std::atomic<int> calls{0};
  std::promise<std::optional<HttpError>> done;
  auto task = client_.start(get(loopback_.url("/slow")), [&](auto, auto error) {
    ++calls;
    done.set_value(error);
  });
  // Gives the request time to reach the handler, which sleeps for 3 s, so the cancel falls in the
  // middle of the exchange.
  std::this_thread::sleep_for(200ms);
  task->cancel();
  auto error = done.get_future().get();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, HttpError::Kind::cancelled);
  task->cancel();  // a second cancel changes nothing
  // Leaves time for an unwanted second completion to arrive before the calls are counted.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls.load(), 1);
}

TEST_F(HttpClientTest, SilenceLongerThanTheTimeoutFails) {
  // The handler says nothing for 3 s and the request allows 1 s, so the timeout comes first.
  Outcome outcome = fetch(client_, get(loopback_.url("/slow"), 1s));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->kind, HttpError::Kind::timed_out);
}

TEST_F(HttpClientTest, ProgressReportsTheDownload) {
  // Each report overwrites the one before it, so what is left is the final count, which must equal
  // the whole body.
  int64_t last = 0;
  Outcome outcome = fetch(client_, get(loopback_.url("/big")), [&](const HttpProgress& p) { last = p.bytes_received; });
  ASSERT_TRUE(outcome.response);
  EXPECT_EQ(outcome.response->body.size(), 1u << 20);
  EXPECT_EQ(last, 1 << 20);
}

TEST(HttpClient, TransportFailuresAreErrors) {
  HttpClient client;
  struct Case {
    std::string url;
    HttpError::Kind kind;
  };
  // A port nothing listens on, and schemes other than http and https.
  int port = nova::test::closed_loopback_port();
  // The ftp row names the same host as the first, yet must give bad_url rather than
  // cannot_connect: the scheme alone decides.
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(port) + "/", HttpError::Kind::cannot_connect},
      {"file:///etc/passwd", HttpError::Kind::bad_url},
      {"ftp://127.0.0.1/", HttpError::Kind::bad_url},
  };
  for (const Case& c : cases) {
    Outcome outcome = fetch(client, get(c.url));
    ASSERT_TRUE(outcome.error) << c.url;
    EXPECT_EQ(outcome.error->kind, c.kind) << c.url << " " << outcome.error->text();
  }
}

TEST(HttpClient, TlsPeerIsVerifiedAgainstTheTrustedAuthorities) {
  nova::test::ScratchFolder scratch;
  const auto [cert, key] = make_loopback_certificate(scratch);
  // Stops here if the certificate could not be made; without its files the server below has
  // nothing to load.
  ASSERT_FALSE(::testing::Test::HasFailure());
  httplib::SSLServer server(cert.c_str(), key.c_str());
  server.Get("/secure", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  nova::test::LoopbackHttpServer loopback(server);
  loopback.start();

  // With default settings nothing vouches for the self-signed certificate, so the request must end
  // with a TLS error instead of an answer.
  HttpClient untrusting;
  Outcome refused = fetch(untrusting, get(loopback.url("/secure", "https")));
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->kind, HttpError::Kind::tls) << refused.error->text();

  HttpClientSettings settings;
  // A self-signed certificate is its own issuer, so naming it as the authority is enough for it to
  // be accepted.
  settings.ca_file = cert;
  HttpClient trusting(settings);
  Outcome accepted = fetch(trusting, get(loopback.url("/secure", "https")));
  ASSERT_TRUE(accepted.response) << accepted.error->text();
  EXPECT_EQ(accepted.response->body, "ok");
}

TEST(HttpClient, DestroyingTheClientCancelsWhatRuns) {
  httplib::Server server;
  server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(2s);
    res.set_content("late", "text/plain");
  });
  nova::test::LoopbackHttpServer loopback(server);
  loopback.start();
  // Declared outside the client's block because the handler may run as late as the client's
  // destruction and still writes here.
  std::optional<HttpError> error;
  {
    HttpClient client;
    client.start(get(loopback.url("/slow")), [&](auto, auto e) { error = e; });
    std::this_thread::sleep_for(100ms);
  }
  // Read without any further wait: the test holds only if the handler has run by the time the
  // client's destructor returns.
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, HttpError::Kind::cancelled);
}

TEST_F(HttpClientTest, AnswersAboveTheBodyCapFailWithoutKeepingTheBody) {
  // The default cap is 128 * 1,048,576 = 134,217,728 bytes.
  EXPECT_EQ(HttpClientSettings{}.max_body_bytes, int64_t{128} << 20);
  struct Case {
    const char* path;
    int64_t cap;
    bool accepted;
  };
  const Case cases[] = {
      {"/big", 1 << 20, true},           // exactly the cap
      {"/big", (1 << 20) - 1, false},    // one byte above it
      {"/expands", 8 << 20, true},       // the decompressed size is within the cap
      {"/expands", 1 << 20, false},      // small on the wire, above the cap once decompressed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " cap " + std::to_string(c.cap));
    HttpClientSettings settings;
    settings.max_body_bytes = c.cap;
    HttpClient client(settings);
    Outcome outcome = fetch(client, get(loopback_.url(c.path)));
    if (c.accepted) {
      ASSERT_TRUE(outcome.response) << outcome.error->text();
      EXPECT_LE(static_cast<int64_t>(outcome.response->body.size()), c.cap);
      if (std::string(c.path) == "/expands") {
        // Shows that the body really travelled compressed; otherwise the /expands rows would say
        // nothing about sizes after decompression.
        EXPECT_TRUE(outcome.response->header("Content-Encoding"));
      }
    } else {
      ASSERT_TRUE(outcome.error);
      EXPECT_EQ(outcome.error->kind, HttpError::Kind::too_large) << outcome.error->text();
    }
  }
}

TEST(HttpClient, ARedirectFromHttpsToHttpIsRefused) {
  // Raised on the server's side and read by the test, hence atomic.
  std::atomic<int> plain_requests{0};
  httplib::Server plain;
  plain.Get("/hello", [&](const httplib::Request&, httplib::Response& res) {
    ++plain_requests;
    res.set_content("plain", "text/plain");
  });
  nova::test::LoopbackHttpServer plain_loopback(plain);
  plain_loopback.start();

  nova::test::ScratchFolder scratch;
  const auto [cert, key] = make_loopback_certificate(scratch);
  ASSERT_FALSE(::testing::Test::HasFailure());
  httplib::SSLServer secure(cert.c_str(), key.c_str());
  secure.Get("/secure", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  // This redirect stays on https and must be followed; it shows that the refusal further down is
  // about the change of scheme and not about redirects as such.
  secure.Get("/to-secure", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/secure"); });
  const std::string down = plain_loopback.url("/hello");
  secure.Get("/to-plain", [down](const httplib::Request&, httplib::Response& res) { res.set_redirect(down); });
  nova::test::LoopbackHttpServer secure_loopback(secure);
  secure_loopback.start();

  HttpClientSettings settings;
  settings.ca_file = cert;
  HttpClient client(settings);
  Outcome kept = fetch(client, get(secure_loopback.url("/to-secure", "https")));
  ASSERT_TRUE(kept.response) << kept.error->text();
  EXPECT_EQ(kept.response->body, "ok");

  Outcome refused = fetch(client, get(secure_loopback.url("/to-plain", "https")));
  ASSERT_TRUE(refused.error) << refused.response->body;
  EXPECT_EQ(refused.error->kind, HttpError::Kind::bad_url) << refused.error->text();
  // No request may reach the plain server at all: an error reported after asking it would be too
  // late.
  EXPECT_EQ(plain_requests.load(), 0);
}
