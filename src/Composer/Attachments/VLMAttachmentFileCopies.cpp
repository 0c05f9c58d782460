/*
 * Copies an attachment's file out for the user and decides whether a file may be opened or only
 * shown. A copy is written first and its place checked afterwards, so one that landed elsewhere is
 * deleted again. Before a copy is opened, the mode bits, the extension and the content type are
 * tested in turn, and one hit is enough to reveal it in the file manager instead.
 */
#include "Composer/Attachments/VLMAttachmentFileCopies.h"

#include "Core/Logging/VLMLog.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/UI/FileReveal.h"
#include "Platform/UI/UriLauncher.h"

#include <gio/gio.h>

#include <array>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// Reads the entry itself without following a link. On Linux a symbolic link's own mode has the
// execute bits set, so a link counts as executable.
bool has_exec_bit(const fs::path& file) {
  if (file.empty()) return false;
  std::error_code error;
  const auto status = fs::symlink_status(file, error);
  // Has to come before the mask: a failed status carries perms::unknown, whose bits are all set
  // and would read as executable.
  if (error) return false;
  const auto perms = status.permissions();
  return (perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
}

// The content type of the file from its name and first bytes.
std::string content_type_of(const fs::path& file) {
  GFile* handle = g_file_new_for_path(file.c_str());
  GFileInfo* info = g_file_query_info(handle, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr,
                                      nullptr);
  std::string type;
  if (info) {
    if (const char* found = g_file_info_get_content_type(info)) type = found;
    g_object_unref(info);
  }
  g_object_unref(handle);
  return type;
}

bool is_program_type(const std::string& type) {
  static constexpr std::array<std::string_view, 8> programs{
      "application/x-desktop",        "application/x-executable", "application/x-pie-executable",
      "application/x-sharedlib",      "application/x-msdownload", "application/x-ms-dos-executable",
      "application/vnd.appimage",     "application/x-appimage"};
  for (const auto program : programs) {
    // Subtypes of a listed type match too; an empty type, left by a failed query, matches nothing.
    if (!type.empty() && g_content_type_is_a(type.c_str(), std::string(program).c_str())) return true;
  }
  return false;
}

}  // namespace

std::optional<fs::path> vlm_copy_attachment_into(const fs::path& source, const std::string& name,
                                                 const std::optional<fs::path>& folder) {
  if (!folder) return std::nullopt;
  const auto copy = VLMAttachmentUtility::create_attachment_path(source, name, *folder);
  if (!copy) return std::nullopt;
  std::error_code error;
  const fs::path inside = fs::weakly_canonical(*folder, error);
  const fs::path parent = fs::weakly_canonical(copy->parent_path(), error);
  // The parent has to be the folder itself, with links and ".." resolved on both sides: for folder
  // /d, /d/a.pdf passes and /d/sub/a.pdf is deleted.
  if (error || parent != inside) {
    log_error("attachment copy outside its folder " + copy->string());
    fs::remove(*copy, error);
    return std::nullopt;
  }
  return copy;
}

bool vlm_attachment_is_program(const fs::path& file, const fs::path& original) {
  // The original is asked as well, so its executable bit counts even where the copy lacks it.
  if (has_exec_bit(file) || has_exec_bit(original)) return true;
  if (file.extension() == ".desktop") return true;
  return is_program_type(content_type_of(file));
}

bool vlm_open_attachment_copy(const fs::path& copy, const fs::path& original) {
  if (vlm_attachment_is_program(copy, original)) {
    log_warn("open_attach shows a program instead of running it " + copy.filename().string());
    nova::ui::reveal_file(copy);
    return true;
  }
  GFile* file = g_file_new_for_path(copy.c_str());
  // The URI form escapes the name: "a b.pdf" is handed on as "a%20b.pdf".
  char* uri = g_file_get_uri(file);
  const bool opened = uri && nova::ui::open_uri(uri);
  g_free(uri);
  g_object_unref(file);
  return opened;
}
