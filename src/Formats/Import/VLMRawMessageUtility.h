// Message files and TNEF files read into raw messages, and raw messages stored as temporary
// local messages: a VLMTempMessage in a new thread of its own (`temp` 1) with VLMTempAttachment
// records whose files lie in the message's folder.
//
//   VLMRawMessage raw = VLMRawMessageUtility::parse_mime_file("/home/ann/mail.eml");
//   VLMThread thread = VLMRawMessageUtility::store_temp_message(raw, account, transaction);
//   VLMRawMessageUtility::remove_temp_folders(raw);
//
// The parsers touch no shared state; each attachment goes to a folder of its own, named by a new
// UUID, under the configuration's system temporary folder. The store functions run inside the
// caller's write transaction. Errors are thrown as VLMError.
#pragma once

#include "Formats/Import/VLMRawMessage.h"
#include "Platform/Mail/MimeBuilder.h"
#include "Platform/Mail/MimePart.h"
#include "Store/Entities/VLMEntities.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class LibytnefFileItem;

// A part chosen as an attachment, with the inline mark it is read with.
struct VLMRawMimePart {
  nova::mail::MimePart part;
  bool is_inline = false;
};

class VLMRawMessageUtility {
 public:
  VLMRawMessageUtility() = delete;

  // The sender of a file that names none: VLMImportSettings' placeholder_mail.
  static std::string placeholder_mail();

  static VLMRawMessage parse_mime_file(const std::filesystem::path& path);
  static VLMRawMessage parse_tnef_file(const std::filesystem::path& path);
  static VLMThread store_temp_message(const VLMRawMessage& raw, const VLMAccount& account,
                                      nova::data::Transaction& transaction);
  // Removes the temporary folder of every attachment of the raw message; never throws.
  static void remove_temp_folders(const VLMRawMessage& raw);

  // The parts below `part` that become attachments, in document order.
  static std::vector<VLMRawMimePart> attachment_parts(const nova::mail::MimePart& part);
  static VLMRawAttachment attachment_raw(const VLMRawMimePart& part);
  static VLMRawAddress raw_address(const nova::mail::MimeAddress& address);
  static VLMRawAttachment raw_file_item(const LibytnefFileItem& item);
  // Writes the data to `name` (made one safe file name) in a new temporary folder.
  static VLMRawAttachment write_raw_attachment(std::string_view name, std::string_view data, bool internal);
  static std::vector<VLMAddress> address_records(const std::vector<VLMRawAddress>& addresses,
                                                 nova::data::Transaction& transaction);
  static VLMAttachment write_local_attachment_to_disk(const VLMMessage& message, const VLMRawAttachment& raw,
                                                      nova::data::Transaction& transaction);
};
