/*
 * Answers requests for a URI scheme from web views with files opened through RenderFolders. A
 * request passes two gates in serve: its view must be in a mutex-guarded table, filled by
 * allow_render_view and emptied by forbid_render_view, and RenderFolders must open a file for its
 * URL; failing either ends in the same not-found error. The answer is the file's stream, with a
 * type derived from its name and, for a view that has a policy, a Content-Security-Policy header.
 * A view has to be in the table before its first page is requested.
 */
#include "Platform/Web/RenderScheme.h"

#include "Platform/Web/RenderFolders.h"

#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <webkit/webkit.h>

#include <array>
#include <mutex>
#include <optional>
#include <map>
#include <string_view>
#include <utility>

namespace nova::web {

namespace {

// The types of the files pages are made of; anything else is guessed from its name.
constexpr std::array<std::pair<std::string_view, const char*>, 12> kTypes{{
    {".html", "text/html"},
    {".htm", "text/html"},
    {".css", "text/css"},
    {".js", "text/javascript"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".woff2", "font/woff2"},
    {".txt", "text/plain"},
}};

// The extension is lowercased in ASCII first, so "Photo.JPG" matches ".jpg" and yields image/jpeg.
// For a name the table lacks, GIO guesses from the name alone, as no file data is passed, and
// application/octet-stream is the last resort.
std::string content_type_of(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  for (auto& c : extension) c = static_cast<char>(g_ascii_tolower(c));
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return type;
  }
  gchar* guessed = g_content_type_guess(file.filename().c_str(), nullptr, 0, nullptr);
  gchar* mime = guessed ? g_content_type_get_mime_type(guessed) : nullptr;
  std::string type = mime ? mime : "application/octet-stream";
  g_free(mime);
  g_free(guessed);
  return type;
}

std::mutex g_views_mutex;
// Each view the scheme answers, with the policy header of its answers.
std::map<const WebKitWebView*, std::string>& render_views() {
  static std::map<const WebKitWebView*, std::string> views;
  return views;
}

// The view's policy header, or nothing when the scheme does not answer the view.
std::optional<std::string> render_policy(const WebKitWebView* view) {
  std::lock_guard lock(g_views_mutex);
  // A null view becomes end(), so it is refused like a view that was never allowed.
  auto found = view ? render_views().find(view) : render_views().end();
  if (found == render_views().end()) return std::nullopt;
  // Copied out under the lock, so the caller can go on using it after another thread has changed
  // or erased the entry.
  return found->second;
}

void refuse(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const auto policy = render_policy(webkit_uri_scheme_request_get_web_view(request));
  if (!policy) return refuse(request);
  auto file = RenderFolders::shared().open(webkit_uri_scheme_request_get_uri(request));
  if (!file) return refuse(request);
  const auto size = static_cast<gint64>(file->size());
  const std::string type = content_type_of(file->path());
  // TRUE makes the stream the one to close the descriptor that release() returns; size and type
  // are taken from the file before that.
  GInputStream* stream = g_unix_input_stream_new(file->release(), TRUE);
  // An empty policy still means the view is allowed: it is answered, just without the header.
  if (policy->empty()) {
    webkit_uri_scheme_request_finish(request, stream, size, type.c_str());
  } else {
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
  }
  g_object_unref(stream);
}

}  // namespace

void allow_render_view(const WebKitWebView* view, const std::string& content_security_policy) {
  std::lock_guard lock(g_views_mutex);
  // Allowing a view again overwrites its policy.
  render_views()[view] = content_security_policy;
}

void forbid_render_view(const WebKitWebView* view) {
  std::lock_guard lock(g_views_mutex);
  // Erasing a view that was never allowed does nothing, which WebView's destructor relies on: it
  // calls this for each view.
  render_views().erase(view);
}

void install_render_scheme() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, kRenderScheme, serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context),
                                                              kRenderScheme);
}

}  // namespace nova::web
