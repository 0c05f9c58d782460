#include "server/HttpServer.h"

#include "core/Http.h"
#include "server/GoogleFake.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <stdexcept>

namespace nova::google_fake {

bool is_loopback_address(const std::string& host) {
  in_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

namespace {

ApiRequest to_api_request(const httplib::Request& request) {
  ApiRequest out;
  out.method = request.method;
  const auto question = request.target.find('?');
  out.path = request.target.substr(0, question);
  out.query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
  out.params = parse_query(out.query);
  for (const auto& [name, value] : request.headers) {
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    out.headers.emplace_back(name, value);
  }
  out.body = request.body;
  const std::string host = request.get_header_value("Host");
  out.base_url = "http://" + (host.empty() ? request.local_addr + ":" + std::to_string(request.local_port) : host);
  return out;
}

void to_http_response(const ApiResponse& response, httplib::Response& out) {
  out.status = response.status;
  for (const auto& [name, value] : response.headers) out.set_header(name, value);
  if (response.drop_connection) {
    // Headers promise a body that never comes: the client sees the connection end mid-answer.
    out.set_content_provider(64, "application/json",
                             [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    return;
  }
  if (!response.body.empty() || !response.content_type.empty()) {
    out.set_content(response.body, response.content_type.empty() ? "application/octet-stream" : response.content_type);
  }
}

}  // namespace

struct HttpServer::Impl {
  explicit Impl(GoogleFake& s) : service(s) {}
  GoogleFake& service;
  httplib::Server server;
};

HttpServer::HttpServer(GoogleFake& service) : impl_(std::make_unique<Impl>(service)) {
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    to_http_response(impl_->service.handle(to_api_request(request)), response);
  };
  auto& server = impl_->server;
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Patch(".*", handler);
  server.Delete(".*", handler);
  server.set_keep_alive_max_count(1000);
  // An idle keep-alive connection is closed after a second, so that stopping the service does
  // not wait for the clients' pooled connections.
  server.set_keep_alive_timeout(1);
  server.set_tcp_nodelay(true);
  // A worker serves one keep-alive connection at a time and sleeps through fault delays, so
  // there are enough of them for a client's parallel connections and a delayed call or two.
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  server.set_payload_max_length(64 * 1024 * 1024);
}

HttpServer::~HttpServer() = default;

int HttpServer::bind(const std::string& host, int port) {
  if (!is_loopback_address(host))
    throw std::runtime_error("refusing to serve on " + host + ": loopback addresses only");
  auto& server = impl_->server;
  const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
  if (bound <= 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  return bound;
}

void HttpServer::run() { impl_->server.listen_after_bind(); }

void HttpServer::stop() { impl_->server.stop(); }

}  // namespace nova::google_fake
