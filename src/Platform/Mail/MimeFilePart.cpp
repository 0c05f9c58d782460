/*
 * Builds a message part from a file's name and bytes, settling its MIME type once, at
 * construction. from_file reads the whole file into memory and passes its last path component and
 * the bytes to the constructor, which has GIO guess the type before the bytes move into shared
 * storage.
 */
#include "Platform/Mail/MimeFilePart.h"

#include <gio/gio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace nova::mail {

namespace {

// GIO looks at the start of a file only.
constexpr std::size_t sniffed_bytes = 4096;

std::string guessed_mime_type(const std::string& file_name, const std::string& data) {
  std::string mime_type = "application/octet-stream";
  gchar* content_type = g_content_type_guess(file_name.c_str(), reinterpret_cast<const guchar*>(data.data()),
                                             std::min(data.size(), sniffed_bytes), nullptr);
  if (!content_type) return mime_type;
  if (gchar* type = g_content_type_get_mime_type(content_type)) {
    // Anything without a slash would not be a "type/subtype", so the octet-stream default stays.
    if (std::strchr(type, '/')) mime_type = type;
    g_free(type);
  }
  g_free(content_type);
  return mime_type;
}

}  // namespace

// The members initialise in declaration order, so the guess reads `data` before it is moved into
// data_.
MimeFilePart::MimeFilePart(std::string file_name, std::string data)
    : file_name_(std::move(file_name)),
      mime_type_(guessed_mime_type(file_name_, data)),
      data_(std::make_shared<const std::string>(std::move(data))) {}

std::optional<MimeFilePart> MimeFilePart::from_file(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = std::strerror(errno) + std::string(": ") + file.string();
    return std::nullopt;
  }
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error) *error = "read failed: " + file.string();
    return std::nullopt;
  }
  return MimeFilePart(file.filename().string(), std::move(data));
}

}  // namespace nova::mail
