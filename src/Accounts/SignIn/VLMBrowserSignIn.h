// The sign-in through the desktop's browser: a listener on the loopback address waits for the
// browser to be redirected back, the consent page opens in the browser, and a timer gives up
// when nothing comes back in time. Main thread only; what it reports comes on the main queue.
#pragma once

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Google/LoopbackRedirectListener.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class VLMBrowserSignIn {
 public:
  struct Handlers {
    std::function<void(const std::string& url)> redirected;  // the URL the browser was sent back to
    std::function<void()> timed_out;
  };

  // Listens for the redirect on the port of `redirect_uri` (an http URL on 127.0.0.1), or on a
  // free port when that one is taken. Null when the URL is not such a one or nothing can be
  // bound; `error` then says why.
  static std::unique_ptr<VLMBrowserSignIn> start(const std::string& redirect_uri, std::chrono::seconds timeout,
                                                 Handlers handlers, std::string* error);
  ~VLMBrowserSignIn();

  // The redirect as bound: what the authorization URL and the token request must name.
  std::string redirect_uri() const;

  // Opens the consent page in the browser (and remembers it for `open_again`); false when no
  // browser took it.
  bool open(const std::string& authorization_url);
  bool open_again();

  // Stops listening and waiting; nothing is reported afterwards.
  void end();

  // What the browser shows once it has been sent back.
  static constexpr const char* done_text = "You can close this tab and go back to Nova.";

 private:
  VLMBrowserSignIn() = default;

  std::unique_ptr<nova::google::LoopbackRedirectListener> listener_;
  std::shared_ptr<nova::ScheduledWork> timer_;
  std::string authorization_url_;
};
