/*
 * Loads a calendar file into a wrapper tree and writes one back out, using GLib for the file
 * access. A read passes three gates in order, the size limit, UTF-8 validity and parsing, and only
 * a tree that gets through all of them replaces the one kept in `icsFileRoot`.
 */
#include "Formats/Calendar/XbICFile.h"

#include "Formats/SystemLog/VLMFormatLog.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdio>

std::shared_ptr<XbICFile> XbICFile::fileWithPathname(const std::string& path) { return std::make_shared<XbICFile>(path); }

XbICFile::XbICFile(std::string path) : pathname(std::move(path)) {}

std::shared_ptr<XbICComponent> XbICFile::read() {
  // The size is asked first, so that an oversized file is never loaded.
  GStatBuf status;
  // A file of exactly the limit is still read: with a limit of 100, 100 bytes pass and 101 do not.
  // When the size cannot be asked, the read below goes ahead.
  if (size_limit != no_size_limit && g_stat(pathname.c_str(), &status) == 0 &&
      static_cast<std::uint64_t>(status.st_size) > size_limit) {
    VLMFormatLog::error("Error: Calendar file of " + std::to_string(status.st_size) + " bytes is over the limit of " +
                        std::to_string(size_limit) + " bytes");
    return icsFileRoot;
  }
  gchar* contents = nullptr;
  gsize length = 0;
  if (g_file_get_contents(pathname.c_str(), &contents, &length, nullptr)) {
    const std::string text(contents, length);
    g_free(contents);
    // Given an explicit length, the validation also refuses text with a NUL byte in it.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
      if (auto root = XbICComponent::componentWithString(text)) icsFileRoot = std::move(root);
  }
  return icsFileRoot;
}

bool XbICFile::writeVCalendar(const XbICComponent& component) {
  const std::string text = component.stringSerializeComponent();
  GError* error = nullptr;
  if (g_file_set_contents(pathname.c_str(), text.data(), static_cast<gssize>(text.size()), &error)) return true;
  VLMFormatLog::error(std::string("Error: ") + (error && error->message ? error->message : "write failed"));
  if (error) g_error_free(error);
  return false;
}

std::string XbICFile::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return std::string("<XbICFile: ") + address + "> Pathname: " + pathname;
}

std::shared_ptr<XbICFile> XbICFile::copy() const {
  auto result = std::make_shared<XbICFile>(pathname);
  result->size_limit = size_limit;
  // The tree is copied deeply, so edits through one file object do not show in the other.
  if (icsFileRoot) result->icsFileRoot = icsFileRoot->copy();
  return result;
}
