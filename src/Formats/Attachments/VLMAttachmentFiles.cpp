// Attachment files: local attachments of drafts, copies into other folders, removal, and the
// first event of a calendar attachment.
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMError.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMFileUrls.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Formats/Text/VLMMailText.h"
#include "Platform/System/AtomicFile.h"
#include "Platform/System/PrivateFolder.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Files/VLMSafeFileName.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Longest destination path of an Excel file, in characters (without its extension).
constexpr std::size_t excel_path_limit = 230;

std::string error_text(const std::exception& error) {
  if (const auto* vlm = dynamic_cast<const VLMError*>(&error)) return vlm->text();
  return error.what();
}

// The number of characters (code points) of a UTF-8 text.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// The first `count` characters of a UTF-8 text.
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) break;
      ++seen;
    }
  }
  return std::string(text.substr(0, i));
}

// Excel refuses long paths: a destination over the limit is cut to it, its extension in lower
// case. Only the file name is cut (at least one character of it stays), so the copy never
// leaves its folder.
fs::path shortened_excel_path(const fs::path& destination) {
  const std::string written_extension = vlm_path_extension(destination.filename().string());
  const std::string extension = vlm_lower_case(written_extension);
  const std::string text = destination.string();
  if (characters(text) <= excel_path_limit || (extension != "xlsx" && extension != "xls")) return destination;
  std::string without_extension = text.substr(0, text.size() - written_extension.size() - 1);
  const std::size_t folder_characters = characters((destination.parent_path() / "").string());
  const std::size_t keep = std::max(excel_path_limit, folder_characters + 1);
  if (characters(without_extension) > keep) without_extension = first_characters(without_extension, keep);
  return fs::path(without_extension + "." + extension);
}

}  // namespace

void VLMAttachmentUtility::populate_local_attachment(const VLMAttachment& attachment, bool is_internal,
                                                     std::string_view content_id, std::int64_t size,
                                                     std::string_view name, const fs::path& source) {
  attachment.set_is_local(1);
  attachment.set_contentId(std::string(content_id));
  attachment.set_size(size);
  const std::string stored_name = name.empty() ? std::string("attachment") : std::string(name);
  attachment.set_name(stored_name);
  attachment.set_mime(file_kind("", vlm_path_extension(vlm_lower_case(stored_name))));
  attachment.set_external(is_internal ? 0 : 1);
  attachment.set_own_folder(1);
  try {
    const fs::path path = VLMPathUtility::get_attachment_path(attachment);
    nova::make_owner_only_folder(path.parent_path());
    nova::copy_file_atomically(source, path);
    attachment.set_downloaded(1);
  } catch (const std::exception& error) {
    log_error("populate_local_attachment " + error_text(error));
  }
}

std::optional<fs::path> VLMAttachmentUtility::create_attachment_path(const fs::path& source,
                                                                     const std::optional<std::string>& name,
                                                                     const std::optional<fs::path>& folder) {
  std::error_code ignored;
  if (!fs::exists(source, ignored)) return std::nullopt;
  if (!folder || folder->empty()) return std::nullopt;

  // The name may come from mail: it names one file inside the folder.
  std::string file_name = vlm_safe_file_name(name && !name->empty() ? *name : source.filename().string(), "no_name");
  if (vlm_lower_case(vlm_path_extension(file_name)) == "vcs") file_name = file_name.substr(0, file_name.size() - 3) + "ics";
  const fs::path destination = unique_file_url(shortened_excel_path(*folder / file_name));
  try {
    nova::copy_file_atomically(source, destination);
  } catch (const std::exception& error) {
    log_verbose("create_attachment_path " + error_text(error));
    return std::nullopt;
  }
  return destination;
}

std::optional<fs::path> VLMAttachmentUtility::copy_attachment_to_folder(const VLMAttachment& attachment,
                                                                        const std::optional<fs::path>& folder) {
  const std::string name = attachment.name().value_or("");
  if (attachment.downloaded() == 0 || name.empty()) return std::nullopt;
  fs::path path;
  try {
    path = VLMPathUtility::get_attachment_path(attachment);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return create_attachment_path(path, name, folder);
}

void VLMAttachmentUtility::delete_attachment_file(const VLMAttachment& attachment) {
  try {
    VLMPathUtility::remove_attachment_file(VLMPathUtility::get_attachment_path(attachment), attachment.own_folder() >= 1);
  } catch (const std::exception& error) {
    log_error("cannot delete_attachment_file " + error_text(error));
  }
}

std::shared_ptr<XbICVEvent> VLMAttachmentUtility::calendar_events(const VLMAttachment& attachment) {
  if (attachment.downloaded() == 0 || attachment.is_calendar() == 0) return nullptr;
  // The copy reads a ".vcs" file as ".ics"; it holds mail content, so it goes once read.
  const auto copy = copy_attachment_to_folder(attachment, fs::path(VLMConfig::shared().app_system_temp_path));
  if (!copy) return nullptr;
  // A calendar over the size limit is not read (XbICFile logs why); the attachment itself stays.
  const std::shared_ptr<XbICVCalendar> calendar =
      XbICVCalendar::vCalendarFromFile(copy->string(), VLMConfig::shared().calendar_size_limit);
  std::error_code ignored;
  fs::remove(*copy, ignored);
  return calendar ? calendar->firstEvent() : nullptr;
}
