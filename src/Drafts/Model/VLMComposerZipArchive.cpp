/*
 * Walks a folder tree and registers each entry with a libzip archive opened on a hidden temporary
 * file. libzip reads the file contents and link buffers only when the archive is closed, so both
 * must stay in place until then. Closing writes the temporary file, and a rename then puts it at
 * the target.
 */
#include "Drafts/Model/VLMComposerZipArchive.h"

#include "Core/Logging/VLMLog.h"

#include <zip.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Discarding drops the pending entries without writing them, so an early return abandons the
// archive.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// The caller owns link_buffer and must keep it unchanged until the archive is closed, since a
// link's source points into it.
bool add_zip_entry(zip_t* archive, const fs::path& file, const std::string& entry, std::string& link_buffer) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(file, error);
  if (error) return false;
  if (fs::is_symlink(status)) {
    link_buffer = fs::read_symlink(file, error).string();
    if (error) return false;
    zip_source_t* source = zip_source_buffer(archive, link_buffer.data(), link_buffer.size(), 0);
    if (!source) return false;
    const zip_int64_t index = zip_file_add(archive, entry.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // libzip takes over a source only when adding it succeeds; after a failure it still belongs
      // to the caller.
      zip_source_free(source);
      return false;
    }
    // The Unix mode sits in the upper 16 bits: S_IFLNK | 0777 is 0xA1FF, stored as 0xA1FF0000.
    // Without it the entry would unpack as a plain file holding the link's target.
    return zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX,
                                            static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16) == 0;
  }
  if (fs::is_directory(status)) return zip_dir_add(archive, entry.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
  if (!fs::is_regular_file(status)) return true;  // sockets, pipes and devices are left out
  zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
  if (!source) return false;
  if (zip_file_add(archive, entry.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
    zip_source_free(source);
    return false;
  }
  return true;
}

}  // namespace

bool vlm_write_folder_zip(const fs::path& folder, const fs::path& target) {
  const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".partial");
  std::error_code error;
  // ZIP_EXCL refuses an existing file, so a leftover from an interrupted run has to go first.
  fs::remove(temporary, error);
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open(temporary.c_str(), ZIP_CREATE | ZIP_EXCL, &code));
  if (!archive) {
    log_error("zip archive cannot be created " + temporary.string());
    return false;
  }
  // The link targets must live until the archive is closed.
  std::vector<std::unique_ptr<std::string>> link_buffers;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, error), end;
  for (; !error && it != end; it.increment(error)) {
    // Lexically: resolving the path would follow a link to where it points.
    const fs::path relative = it->path().lexically_relative(folder);
    std::string entry = relative.generic_string();
    // is_directory follows links, so the second test keeps a link to a folder from getting the
    // slash of a real folder.
    if (it->is_directory(error) && !it->is_symlink(error)) entry += "/";
    // Each string has its own heap object, because growing the vector would otherwise move short
    // strings and their characters.
    link_buffers.push_back(std::make_unique<std::string>());
    if (!add_zip_entry(archive.get(), it->path(), entry, *link_buffers.back())) {
      log_error("zip archive entry failed " + entry);
      return false;
    }
  }
  if (error) {
    log_error("zip archive cannot read " + folder.string() + ": " + error.message());
    return false;
  }
  if (zip_close(archive.get()) != 0) {
    log_error(std::string("zip archive cannot be written ") + zip_strerror(archive.get()));
    return false;
  }
  // A successful close has already freed the archive; letting the deleter run too would free it
  // twice.
  archive.release();
  fs::rename(temporary, target, error);
  if (error) {
    log_error("zip archive cannot be moved into place " + error.message());
    fs::remove(temporary, error);
    return false;
  }
  return true;
}
