// The temporary files of raw attachments: one folder per file, named by a new UUID, under the
// configuration's system temporary folder.
#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMFileUrls.h"
#include "Formats/Import/VLMRawFileErrors.h"
#include "Formats/Import/VLMRawMessageUtility.h"
#include "Platform/Data/Uuid.h"
#include "Store/Files/VLMSafeFileName.h"

#include <system_error>

namespace fs = std::filesystem;

VLMRawAttachment VLMRawMessageUtility::write_raw_attachment(std::string_view name, std::string_view data, bool internal) {
  const fs::path folder = fs::path(VLMConfig::shared().app_system_temp_path) / nova::data::uuid_text(nova::data::new_uuid());
  // The name comes from the file being read: it names one file inside the folder.
  const fs::path file = folder / vlm_safe_file_name(name, "Unknown");
  try {
    vlm_import_write_file(file, data);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    throw;
  }
  VLMRawAttachment raw;
  raw.local_url = file;
  raw.name = file.filename().string();
  raw.size = url_file_size(file);
  raw.is_internal = internal;
  return raw;
}

void VLMRawMessageUtility::remove_temp_folders(const VLMRawMessage& raw) {
  for (const VLMRawAttachment& attachment : raw.attachments) {
    const fs::path folder = attachment.local_url.parent_path();
    // Only a folder this import made: a UUID-named child of the temporary folder.
    if (folder.parent_path() != fs::path(VLMConfig::shared().app_system_temp_path)) continue;
    if (!nova::data::parse_uuid(folder.filename().string())) continue;
    std::error_code error;
    fs::remove_all(folder, error);
    if (error) log_warn("remove_temp_folders " + error.message() + ": " + folder.string());
  }
}
