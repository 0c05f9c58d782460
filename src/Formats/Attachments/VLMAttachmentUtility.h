// Attachment records (VLMAttachment) and their files: records made from the parts of Gmail
// messages, data written to a record's file, local attachments of drafts, copies into other
// folders under free names, the first event of a calendar attachment, and three image operations
// for the interface.
//
// Every file of a record lives at VLMPathUtility::get_attachment_path; files are written in one
// step (a temporary file renamed into place). Functions that take records run inside the
// caller's store transaction; the file functions do blocking file work on the caller's thread.
#pragma once

#include "Core/Caches/VLMImage.h"
#include "Core/Utilities/Color.h"
#include "Formats/Attachments/VLMGmailMessagePart.h"
#include "Formats/Calendar/XbICComponent.h"
#include "Store/Entities/VLMEntities.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class VLMAttachmentUtility {
 public:
  VLMAttachmentUtility() = delete;

  // Kind codes (stored in `mime`) that the functions here test for.
  static constexpr std::int16_t kind_none = 0;
  static constexpr std::int16_t kind_image = 2;  // tif, gif, ico, bmp, cur
  static constexpr std::int16_t kind_pdf = 6;
  static constexpr std::int16_t kind_jpeg = 14;
  static constexpr std::int16_t kind_ics = 16;
  static constexpr std::int16_t kind_png = 21;
  static constexpr std::int16_t kind_vcs = 24;
  static constexpr std::int16_t kind_svg = 27;

  // The kind code of a lower-cased MIME type and file extension: the first row of the kind table
  // with a suffix that either ends with; 0 when none.
  static std::int16_t file_kind(std::string_view mime_type, std::string_view extension);
  static bool is_image_kind(std::int16_t kind);
  // The file types a picture may be chosen from.
  static const std::vector<std::string>& image_types();

  // The record of a non-body part of the message, made in the transaction and linked to the
  // message; a null handle (and the warning "attachment not recognized ") for a part without an
  // attachment id. A name another attachment of the message already has gets the first free
  // "name_n.ext". Part data that came with the message is written to the file.
  static VLMAttachment attachment_from_part(const VLMMessage& message, const VLMGmailMessagePart& part,
                                            nova::data::Transaction& transaction);
  // Decodes web-safe base64 (with or without padding) and writes the bytes to the record's file,
  // then refines the record's kind from them. A file that was not there before belongs to the
  // record's transaction: a rollback of it (or of the savepoint around the write) removes it.
  // False for empty or undecodable text (nothing logged) and for a path or write failure (logged).
  static bool write_attachment_to_disk(const VLMAttachment& attachment, std::string_view data);
  // Fills a draft's (or a signature's) new attachment record and copies the source file to the
  // record's path, in a folder of the record's own (see VLMPathUtility), so that no other record
  // shares the file. A failed copy is logged and leaves the record undownloaded.
  static void populate_local_attachment(const VLMAttachment& attachment, bool is_internal, std::string_view content_id,
                                        std::int64_t size, std::string_view name, const std::filesystem::path& source);
  // Copies the source file into the folder under `name` (else the source's own name) reduced to
  // one safe file name, ".vcs" as ".ics", an over-long Excel path shortened, made free with
  // unique_file_url. The copy's path, or nothing.
  static std::optional<std::filesystem::path> create_attachment_path(const std::filesystem::path& source,
                                                                     const std::optional<std::string>& name,
                                                                     const std::optional<std::filesystem::path>& folder);
  // create_attachment_path for a downloaded record with a name.
  static std::optional<std::filesystem::path> copy_attachment_to_folder(
      const VLMAttachment& attachment, const std::optional<std::filesystem::path>& folder);
  // Removes the record's file (and the folder of its own); a failure is logged and otherwise
  // ignored.
  static void delete_attachment_file(const VLMAttachment& attachment);
  // The first event of a downloaded calendar attachment, read from a temporary copy that is
  // removed again; nothing for any other record, a file without an event, or one over the
  // configuration's calendar_size_limit or nested too deep (logged; the record and its file stay).
  static std::shared_ptr<XbICVEvent> calendar_events(const VLMAttachment& attachment);

  static bool is_pdf(const VLMAttachment& attachment);
  static bool is_calendar_file(const VLMAttachment& attachment);
  // Marks a PDF or calendar record as such, or, for a record of kind 0 or an image kind whose
  // bytes hold an image of a format mail may carry, sets is_image, kind 21 and the image size.
  static void set_kind_from_data(const VLMAttachment& attachment, std::span<const std::uint8_t> bytes);

  // A copy with the colour over every pixel and the pixels' alpha kept; the image itself without
  // a colour or for an empty image.
  static std::shared_ptr<const VLMImage> tint_image(const std::shared_ptr<const VLMImage>& image,
                                                    const std::optional<nova::Color>& color);
  // A grey copy: each pixel's luminance times 0.7 in every channel, alpha kept; the image itself
  // for an empty image.
  static std::shared_ptr<const VLMImage> monochrome_image(const std::shared_ptr<const VLMImage>& image);
  // The image as PNG bytes, or nothing.
  static std::optional<std::vector<std::uint8_t>> png_data(const std::shared_ptr<const VLMImage>& image);
};
