// The message the "Send Logs" entry opens: the log files as attachments and the subject that
// names the application, the system and the version.
#pragma once

#include "Actions/Manager/VLMComposerLauncher.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMConfig;

// One attachment: the file's name, its size in bytes (0 when it cannot be read) and its path.
struct VLMLogAttachment {
  std::string name;
  std::int64_t size = 0;
  std::filesystem::path local_url;
};

// The regular files of the folder, in the order the listing gives them (folders, links and
// other entries are left out); nothing, with the listing's error in `error`, when the folder
// cannot be listed.
std::optional<std::vector<VLMLogAttachment>> vlm_log_attachments(const std::filesystem::path& folder, std::string& error);

// "Nova " + the system's version text + " [" + the short version + " - " + the build version
// + "]", each missing part empty.
std::string vlm_log_subject(const VLMConfig& config);

// The custom composer's parameters: To "Support <address>", the subject, the files attached.
std::shared_ptr<VLMComposerInfoBag> vlm_log_message_bag(const std::vector<VLMLogAttachment>& attachments,
                                                        const std::string& support_address, const VLMConfig& config);
