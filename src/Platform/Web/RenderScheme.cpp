#include "Platform/Web/RenderScheme.h"

#include "Platform/Web/RenderFolders.h"

#include <gio/gio.h>
#include <webkit/webkit.h>

#include <array>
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

void refuse(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const auto file = RenderFolders::shared().resolve(webkit_uri_scheme_request_get_uri(request));
  if (!file) return refuse(request);
  GFile* gfile = g_file_new_for_path(file->c_str());
  GFileInputStream* stream = g_file_read(gfile, nullptr, nullptr);
  GFileInfo* info = stream ? g_file_input_stream_query_info(stream, G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr)
                           : nullptr;
  g_object_unref(gfile);
  if (!stream) return refuse(request);
  const gint64 size = info ? g_file_info_get_size(info) : -1;
  if (info) g_object_unref(info);
  webkit_uri_scheme_request_finish(request, G_INPUT_STREAM(stream), size, content_type_of(*file).c_str());
  g_object_unref(stream);
}

}  // namespace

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
