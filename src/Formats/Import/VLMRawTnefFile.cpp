// TNEF files read into raw messages.
#include "Core/Errors/VLMErrorEnums.h"
#include "Formats/Import/VLMRawMessageUtility.h"
#include "Formats/Tnef/LibytnefHelper.h"

VLMRawMessage VLMRawMessageUtility::parse_tnef_file(const std::filesystem::path& path) {
  const std::unique_ptr<LibytnefHelper> reader = LibytnefHelper::initWithFile(path);
  if (!reader || reader->parseResult() < 0) throw VLMError(attachment_error::parse_tnef);

  VLMRawMessage raw;
  if (reader->date()) raw.date = *reader->date();
  raw.subject = reader->subject().value_or("");
  raw.from = reader->from() ? VLMRawAddress{*reader->from(), ""} : VLMRawAddress{placeholder_mail(), ""};
  if (reader->bodyHTML() && !reader->bodyHTML()->empty()) raw.html = *reader->bodyHTML();
  if (reader->body() && !reader->body()->empty()) raw.text = *reader->body();
  try {
    for (const auto& item : reader->fileItems()) {
      // Appointments, tasks and contacts are not attachments of the message.
      if (const auto* file = dynamic_cast<const LibytnefFileItem*>(item.get())) raw.attachments.push_back(raw_file_item(*file));
    }
  } catch (...) {
    remove_temp_folders(raw);
    throw;
  }
  return raw;
}

VLMRawAttachment VLMRawMessageUtility::raw_file_item(const LibytnefFileItem& item) {
  return write_raw_attachment(item.fileName(), item.fileData(), false);
}
