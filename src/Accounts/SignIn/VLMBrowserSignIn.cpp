/*
 * Runs a browser sign-in as a listener and a timer that end together. start checks the redirect
 * address, binds the listener and only then arms the timer. open remembers the consent URL for
 * open_again, and end, which the destructor also calls, can be repeated.
 */
#include "Accounts/SignIn/VLMBrowserSignIn.h"

#include "Platform/UI/UriLauncher.h"

#include <glib.h>

namespace {

// The port and path of an http URL on 127.0.0.1 (port 80 when it names none, path "/" when
// empty); false for any other URL.
bool loopback_port_and_path(const std::string& url, int& port, std::string& path) {
  // With this flag percent escapes stay undecoded, so the path is passed on as written.
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return false;
  const bool loopback = g_ascii_strcasecmp(g_uri_get_scheme(uri), "http") == 0 && g_uri_get_host(uri) &&
                        g_strcmp0(g_uri_get_host(uri), "127.0.0.1") == 0;
  // g_uri_get_port gives -1 when the URL names no port.
  port = g_uri_get_port(uri) > 0 ? g_uri_get_port(uri) : 80;
  // Copied before the unref below frees the URI's own text.
  path = g_uri_get_path(uri);
  if (path.empty()) path = "/";
  g_uri_unref(uri);
  return loopback;
}

std::string done_page() {
  std::string page;
  page.reserve(256);
  page += "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Nova</title></head>";
  page += "<body style=\"font-family: sans-serif; margin: 3em\"><p>";
  page += VLMBrowserSignIn::done_text;
  page += "</p></body></html>";
  return page;
}

}  // namespace

std::unique_ptr<VLMBrowserSignIn> VLMBrowserSignIn::start(const std::string& redirect_uri,
                                                          std::chrono::seconds timeout, Handlers handlers,
                                                          std::string* error) {
  nova::google::LoopbackRedirectListener::Options options;
  if (!loopback_port_and_path(redirect_uri, options.preferred_port, options.path)) {
    if (error) *error = "the redirect is not an http address on 127.0.0.1";
    return nullptr;
  }
  options.page_html.assign(done_page());
  std::unique_ptr<VLMBrowserSignIn> sign_in(new VLMBrowserSignIn);
  sign_in->listener_ = nova::google::LoopbackRedirectListener::open(
      std::move(options), nova::DispatchQueue::main(), std::move(handlers.redirected), error);
  // `error` has gone to the listener's open; destroying the half-made object works because end
  // accepts null members.
  if (!sign_in->listener_) return nullptr;
  sign_in->timer_ = nova::DispatchQueue::main()->after(timeout, std::move(handlers.timed_out));
  return sign_in;
}

VLMBrowserSignIn::~VLMBrowserSignIn() { end(); }

std::string VLMBrowserSignIn::redirect_uri() const { return listener_ ? listener_->redirect_uri() : std::string(); }

bool VLMBrowserSignIn::open(const std::string& authorization_url) {
  authorization_url_ = authorization_url;
  return open_again();
}

bool VLMBrowserSignIn::open_again() {
  // Once end has run no listener is left to receive the redirect, so the page is not opened again.
  if (authorization_url_.empty() || !listener_) return false;
  return nova::ui::open_uri(authorization_url_);
}

void VLMBrowserSignIn::end() {
  // Cancelled explicitly, since dropping this shared pointer need not be what stops the scheduled
  // work.
  if (timer_) timer_->cancel();
  timer_.reset();
  if (listener_) listener_->close();
  listener_.reset();
}
