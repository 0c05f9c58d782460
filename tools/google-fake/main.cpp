// google-fake: the loopback Google service for tests and the demo.
//   google-fake [--host 127.0.0.1] [--port 0] [--seed DIR] [--client-id ID] [--token-lifetime SECONDS]
// Prints "listening on ADDR:PORT" once it accepts connections and serves until SIGINT or SIGTERM.
#include "seed/SeedLoader.h"
#include "server/GoogleFake.h"
#include "server/HttpServer.h"

#include <pthread.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

void usage() {
  std::cerr << "usage: google-fake [--host 127.0.0.1] [--port 0] [--seed DIR] [--client-id ID]"
               " [--token-lifetime SECONDS]\n";
}

bool parse_number(const char* text, int low, int high, int& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (!*text || *end || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace nova::google_fake;
  std::string host = "127.0.0.1";
  int port = 0;
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--help" || arg == "-h") {
      usage();
      return 0;
    }
    if (!value) {
      usage();
      return 2;
    }
    ++i;
    if (arg == "--host") {
      host = value;
    } else if (arg == "--port") {
      if (!parse_number(value, 0, 65535, port)) return usage(), 2;
    } else if (arg == "--seed") {
      options.seed_dir = value;
    } else if (arg == "--client-id") {
      options.client_id = value;
    } else if (arg == "--token-lifetime") {
      if (!parse_number(value, 0, 86400 * 365, options.access_token_lifetime_s)) return usage(), 2;
    } else {
      usage();
      return 2;
    }
  }
  if (!is_loopback_address(host)) {
    std::cerr << "google-fake: refusing to serve on " << host << ": only loopback addresses (127.0.0.0/8)\n";
    return 2;
  }

  // Signals are taken by one waiting thread, so every other thread (the server's pool) blocks them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  try {
    GoogleFake service(options);
    HttpServer server(service);
    const int bound = server.bind(host, port);
    std::atomic<bool> signalled{false};
    std::thread waiter([&] {
      int signal = 0;
      sigwait(&signals, &signal);
      signalled = true;
      server.stop();
    });
    std::printf("listening on %s:%d\n", host.c_str(), bound);
    std::fflush(stdout);
    server.run();
    if (!signalled) {  // listening ended by itself: leave at once, the waiter still holds the server
      std::cerr << "google-fake: stopped serving\n";
      std::_Exit(1);
    }
    waiter.join();
  } catch (const std::exception& error) {
    std::cerr << "google-fake: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
