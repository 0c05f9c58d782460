// Records from message parts, their data and their kinds.
#include "Core/Errors/VLMError.h"
#include "Core/Logging/VLMLog.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Formats/Text/VLMMailText.h"
#include "Platform/Google/Base64Url.h"
#include "Platform/System/AtomicFile.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Files/VLMSafeFileName.h"
#include "Core/Utilities/VLMLocalized.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <system_error>

namespace {

// Suffixes are compared exactly with the end of the MIME type and of the extension, so they are
// written in lower case and without a dot.
struct KindRow {
  std::initializer_list<std::string_view> suffixes;
  std::int16_t kind;
};

// Tried in this order; the first row with a matching suffix gives the kind.
const KindRow kind_rows[] = {
    {{"rar", "tar", "gz"}, 3},
    {{"zip"}, 18},
    {{"doc", "docx", "msword"}, 8},
    {{"xls", "xlsx", "excel"}, 9},
    {{"ppt", "pptx"}, 10},
    {{"pages"}, 11},
    {{"numbers"}, 12},
    {{"keynote"}, 13},
    {{"jpg", "jpeg"}, VLMAttachmentUtility::kind_jpeg},
    {{"psd"}, 15},
    {{"ics"}, VLMAttachmentUtility::kind_ics},
    {{"asc"}, 17},
    {{"csv"}, 19},
    {{"txt"}, 20},
    {{"png"}, VLMAttachmentUtility::kind_png},
    {{"svg"}, VLMAttachmentUtility::kind_svg},
    {{"xml"}, 22},
    {{"p7s"}, 23},
    {{"pkpass"}, 28},
    {{"vcs"}, VLMAttachmentUtility::kind_vcs},
    {{"vcf"}, 31},
    {{"rtf"}, 25},
    {{"eml"}, 26},
    {{"dat"}, 30},
    {{"rfc"}, 29},
    {{"tif", "tiff", "gif", "ico", "bmp", "cur"}, VLMAttachmentUtility::kind_image},
    {{"mov", "m4v"}, 4},
    {{"mp4", "mp3", "aif", "wav", "aiff"}, 5},
    {{"pdf"}, VLMAttachmentUtility::kind_pdf},
};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The header values a record keeps: the three content headers lower-cased, the Content-ID without
// angle brackets; the later of two equal headers wins.
struct PartHeaders {
  // A header the part does not have leaves its field empty, which is_external and part_name read
  // as absent.
  std::string transfer_encoding, type, disposition, content_id;

  explicit PartHeaders(const std::vector<VLMGmailMessagePart::Header>& headers) {
    for (const auto& header : headers) {
      const std::string name = vlm_lower_case(header.name);
      if (name == "content-transfer-encoding") transfer_encoding = vlm_lower_case(header.value);
      else if (name == "content-type") type = vlm_lower_case(header.value);
      else if (name == "content-disposition") disposition = vlm_lower_case(header.value);
      else if (name == "content-id") content_id = vlm_remove_all(header.value, "<>");
    }
  }
};

// Whether the part shows as a file in the attachment strip (rather than inside the body).
bool is_external(const PartHeaders& headers, const std::string& mime_type, const std::string& lower_file_name) {
  // A part without a Content-ID counts as a file whatever its disposition. One with a Content-ID
  // does so only if it is not inline, is no image and has a file name: an image/png part with the
  // Content-ID "logo" stays internal.
  const bool candidate = headers.content_id.empty() || (!contains(headers.disposition, "inline") &&
                                                        !mime_type.starts_with("image") && !lower_file_name.empty());
  // These three kinds show as files even when inline with a Content-ID. The checks are
  // case-sensitive and rely on the caller passing a lower-cased type and file name.
  const bool pdf = contains(mime_type, "pdf") || contains(lower_file_name, ".pdf");
  const bool audio = contains(mime_type, "audio") || contains(lower_file_name, ".mp3");
  const bool calendar =
      contains(mime_type, "calendar") || contains(lower_file_name, ".vcs") || contains(lower_file_name, ".ics");
  return candidate || pdf || audio || calendar;
}

std::string part_name(const VLMGmailMessagePart& part, const PartHeaders& headers, const std::string& mime_type) {
  if (!part.filename.empty()) return part.filename;
  if (!headers.content_id.empty()) return headers.content_id;
  // The extension matters: file_kind gives 0 for "text/calendar" without a file name, and
  // is_calendar_file then recognises the record by the "vcs" of this name.
  if (mime_type == "text/calendar") return "calendar.vcs";
  return vlm_localized("Unknown Name");
}

// `name`, or the first "stem_n.ext" (n = 1, 2, …) whose file no other attachment of the message
// has, so that two parts of one name keep their own files.
std::string free_name_in_message(const VLMMessage& message, const VLMAttachment& self, const std::string& name) {
  std::set<std::string> taken;
  // The new record is already linked to the message, so it is left out here; otherwise it could
  // collide with itself.
  for (const VLMAttachment& other : message.attachments())
    if (!(other == self)) taken.insert(VLMPathUtility::get_attachment_file_name(other));
  // Candidates are compared in the form vlm_safe_file_name gives them, so two names that differ
  // only in what it changes count as the same file.
  auto is_free = [&](const std::string& candidate) {
    return !taken.contains(vlm_safe_file_name(candidate, "no_name"));
  };
  if (is_free(name)) return name;
  const std::filesystem::path path(name);
  const std::string stem = path.stem().string();
  const std::string extension = path.extension().string();
  // With "a.pdf" and "a_1.pdf" taken, "a.pdf" becomes "a_2.pdf". Only the last extension is split
  // off: "b.tar.gz" becomes "b.tar_1.gz".
  for (unsigned long n = 1;; ++n) {
    std::string candidate = stem + "_" + std::to_string(n) + extension;
    if (is_free(candidate)) return candidate;
  }
}

// The span is a view without ownership, valid only while the string lives unchanged.
std::span<const std::uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// Row order outranks the source of the match: "application/gzip" with "gz" gives 3, because the
// first row matches the extension before the "zip" row can match the type. Likewise
// "application/pdf" with "txt" gives 20. Adding or moving a row can therefore change the kind of
// files that other rows covered.
std::int16_t VLMAttachmentUtility::file_kind(std::string_view mime_type, std::string_view extension) {
  for (const KindRow& row : kind_rows) {
    for (std::string_view suffix : row.suffixes) {
      if (mime_type.ends_with(suffix) || extension.ends_with(suffix)) return row.kind;
    }
  }
  return kind_none;
}

bool VLMAttachmentUtility::is_image_kind(std::int16_t kind) {
  return kind == kind_image || kind == kind_jpeg || kind == kind_png || kind == kind_svg;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. It is separate from the kind table and has to be changed by hand along with it.
const std::vector<std::string>& VLMAttachmentUtility::image_types() {
  static const std::vector<std::string> types = {"tif", "tiff", "jpg", "jpeg", "gif", "png", "ico", "bmp", "cur"};
  return types;
}

VLMAttachment VLMAttachmentUtility::attachment_from_part(const VLMMessage& message, const VLMGmailMessagePart& part,
                                                         nova::data::Transaction& transaction) {
  const std::string mime_type = vlm_lower_case(part.mime_type);
  const std::string attachment_id = part.body ? part.body->attachment_id.value_or("") : "";
  // Tested before the record is created, so that a rejected part leaves nothing in the
  // transaction.
  if (attachment_id.empty()) {
    // Nothing to fetch the part by: not an attachment the client keeps.
    log_warn("attachment not recognized " + mime_type);
    return {};
  }

  VLMAttachment attachment = VLMAttachment::create(transaction);
  attachment.set_message(message);
  attachment.set_date(message.date());

  const PartHeaders headers(part.headers);
  attachment.set_content_transfer_encoding(headers.transfer_encoding);
  attachment.set_content_type(headers.type);
  attachment.set_content_disposition(headers.disposition);
  attachment.set_contentId(headers.content_id);
  attachment.set_uti(mime_type);

  const std::string lower_file_name = vlm_lower_case(part.filename);
  // A first guess from what the message declares; set_kind_from_data may replace it once the bytes
  // are there. It uses the part's own file name, not the substitute that part_name may supply
  // later.
  const std::int16_t kind = file_kind(mime_type, vlm_path_extension(lower_file_name));
  attachment.set_mime(kind);
  if (is_image_kind(kind)) attachment.set_is_image(1);

  attachment.set_gmailAttachmentId(attachment_id);
  // A non-empty attachment id can only have come from a body, so `part.body` is set from here on.
  attachment.set_size(part.body->size.value_or(0));
  attachment.set_external(is_external(headers, mime_type, lower_file_name) ? 1 : 0);

  // Only the last component is kept, so folders written into a part's name do not reach the
  // record: "x/y/b.pdf" becomes "b.pdf".
  const std::string name = vlm_last_path_component(part_name(part, headers, mime_type));
  attachment.set_name(free_name_in_message(message, attachment, name));

  // This comes last because the write takes the file path from the record and then reads its name
  // and kind. If the write fails, the record is still returned, just not marked as downloaded.
  if (part.body->data && write_attachment_to_disk(attachment, *part.body->data)) attachment.set_downloaded(1);
  return attachment;
}

bool VLMAttachmentUtility::write_attachment_to_disk(const VLMAttachment& attachment, std::string_view data) {
  if (data.empty()) return false;
  const auto bytes = nova::google::base64url_decode(data);
  if (!bytes) return false;
  try {
    const std::filesystem::path path = VLMPathUtility::get_attachment_path(attachment);
    std::error_code ec;
    // Has to be asked before the write, after which the path exists in either case. symlink_status
    // does not follow links, so a dangling link counts as an existing file. A file that was
    // already there is not registered for removal, since a rollback must not delete what an
    // earlier transaction stored.
    const bool new_file = !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    nova::write_file_atomically(path, *bytes);
    // A transaction that rolls back leaves no file behind.
    if (new_file) VLMPathUtility::remove_file_on_rollback(attachment, path);
  } catch (const VLMError& error) {
    // VLMError has its own handler ahead of the general one so that its text() is logged.
    log_error("write_attachment_to_disk " + error.text());
    return false;
  } catch (const std::exception& error) {
    log_error("write_attachment_to_disk " + std::string(error.what()));
    return false;
  }
  // Runs only once the file is in place, so a failed write leaves the declared kind as it was.
  set_kind_from_data(attachment, as_bytes(*bytes));
  return true;
}

bool VLMAttachmentUtility::is_pdf(const VLMAttachment& attachment) {
  // The name is tested as well because an earlier row of the kind table can win: type
  // "application/pdf" with a ".pdf" name gives 6, but a type ending in "zip" gives 18 for the same
  // name.
  return attachment.mime() == kind_pdf || vlm_lower_case(vlm_path_extension(attachment.name().value_or(""))) == "pdf";
}

bool VLMAttachmentUtility::is_calendar_file(const VLMAttachment& attachment) {
  if (attachment.mime() == kind_ics || attachment.mime() == kind_vcs) return true;
  const std::string extension = vlm_lower_case(vlm_path_extension(attachment.name().value_or("")));
  return extension == "ics" || extension == "vcs";
}

// The order decides: PDF and calendar records are settled by kind or name and return before the
// bytes are looked at.
void VLMAttachmentUtility::set_kind_from_data(const VLMAttachment& attachment, std::span<const std::uint8_t> bytes) {
  if (is_pdf(attachment)) {
    attachment.set_is_pdf(1);
    return;
  }
  if (is_calendar_file(attachment)) {
    attachment.set_is_calendar(1);
    return;
  }
  const std::int16_t kind = attachment.mime();
  // A kind that already names something else, such as 18, is final. Only unknown and image kinds
  // are worth probing for an image.
  if (kind != kind_none && !is_image_kind(kind)) return;
  // Bytes without a readable image change nothing, so an is_image flag set from the declared type
  // stays, with no size stored.
  if (const auto size = VLMImage::mail_image_size(bytes)) {
    attachment.set_is_image(1);
    // Every recognised format is stored under this one code: a JPEG record goes from 14 to 21, so
    // `mime` no longer tells the format afterwards.
    attachment.set_mime(kind_png);
    attachment.set_image_w(size->width);
    attachment.set_image_h(size->height);
  }
}
