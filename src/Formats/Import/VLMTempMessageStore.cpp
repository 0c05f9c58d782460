// Raw messages stored as temporary local messages with their attachment records and files.
#include "Core/Errors/VLMError.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMFileUrls.h"
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Formats/Import/VLMRawFileErrors.h"
#include "Formats/Import/VLMRawMessageUtility.h"
#include "Formats/Text/VLMMailText.h"
#include "Platform/Data/Uuid.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <algorithm>
#include <span>
#include <system_error>

namespace fs = std::filesystem;
using nova::data::Transaction;

namespace {

nova::data::Date store_date(std::chrono::system_clock::time_point time) {
  return std::chrono::time_point_cast<std::chrono::microseconds>(time);
}

std::vector<VLMAddress> unique(std::vector<VLMAddress> addresses) {
  std::vector<VLMAddress> out;
  for (const VLMAddress& a : addresses)
    if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
  return out;
}

std::string import_error_text(const std::exception& error) {
  if (const auto* vlm = dynamic_cast<const VLMError*>(&error)) return vlm->text();
  return error.what();
}

bool temp_path_taken(const fs::path& path) {
  std::error_code ignored;
  return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

void copy_into_message_folder(const VLMAttachment& attachment, const VLMRawAttachment& raw) {
  fs::path dest = VLMPathUtility::get_attachment_path(attachment);
  // Another file of the message has this name already: this one takes the first free name.
  if (temp_path_taken(dest)) {
    dest = unique_file_url(dest);
    attachment.set_name(dest.filename().string());
  }
  std::error_code code;
  fs::copy_file(raw.local_url, dest, fs::copy_options::none, code);
  if (code) throw vlm_import_file_error(code, dest);
  const std::string bytes = vlm_import_read_file(dest);
  VLMAttachmentUtility::set_kind_from_data(
      attachment, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

std::vector<VLMAddress> VLMRawMessageUtility::address_records(const std::vector<VLMRawAddress>& addresses,
                                                              Transaction& transaction) {
  std::vector<VLMAddress> records;
  for (const VLMRawAddress& address : addresses) {
    if (VLMAddress record = VLMAddressUtility::get_address(address.mail, address.name, transaction)) records.push_back(record);
  }
  return records;
}

VLMAttachment VLMRawMessageUtility::write_local_attachment_to_disk(const VLMMessage& message, const VLMRawAttachment& raw,
                                                                   Transaction& transaction) {
  const VLMAttachment attachment = VLMTempAttachment::create(transaction);
  attachment.set_message(message);
  attachment.set_date(message.date());
  attachment.set_is_temp(1);
  attachment.set_size(raw.size);
  attachment.set_name(raw.name);
  attachment.set_external(raw.is_internal ? 0 : 1);
  if (raw.content_id) attachment.set_contentId(*raw.content_id);
  attachment.set_mime(VLMAttachmentUtility::file_kind("", vlm_lower_case(vlm_path_extension(raw.name))));
  try {
    copy_into_message_folder(attachment, raw);
  } catch (const std::exception& error) {
    log_error("write_local_attachment_to_disk " + import_error_text(error));
  }
  return attachment;
}

VLMThread VLMRawMessageUtility::store_temp_message(const VLMRawMessage& raw, const VLMAccount& account,
                                                   Transaction& transaction) {
  const VLMTempMessage message = VLMTempMessage::create(transaction);
  try {
    message.set_account(account);
    message.set_subject(raw.subject);
    message.set_text(raw.text);
    message.set_html(raw.html);
    message.set_date(store_date(raw.date));
    const std::string uuid = nova::data::uuid_text(nova::data::new_uuid());
    message.set_threadId(0);
    message.set_gmailThreadId(uuid);
    message.set_gmailMessageId(uuid);

    const VLMThread thread = VLMThreadUtility::add_message_to_thread(account, message, transaction).first;
    thread.set_temp(1);
    if (raw.from) message.set_from(VLMAddressUtility::get_address(raw.from->mail, raw.from->name, transaction));
    message.set_to(unique(address_records(raw.to, transaction)));
    message.set_cc(unique(address_records(raw.cc, transaction)));
    message.set_bcc(unique(address_records(raw.bcc, transaction)));
    message.set_replyTo(unique(address_records(raw.reply_to, transaction)));

    std::vector<VLMAttachment> attachments;
    for (const VLMRawAttachment& attachment : raw.attachments)
      attachments.push_back(write_local_attachment_to_disk(message, attachment, transaction));
    message.set_attachments(attachments);
    return thread;
  } catch (...) {
    // The records go with the rolled-back transaction; the files copied so far go too.
    VLMPathUtility::clean_message_files(message);
    throw;
  }
}
