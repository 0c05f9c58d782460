/*
 * Builds the log message in steps and hands it to the menu's action runner. The folder listing
 * becomes plain attachment records, these and the configuration become a composer bag, and the bag
 * travels in a compose command to `run_action`. The overload taking a logger only finds the folder
 * and passes it on to the one taking a path, where a failed listing ends the work with a log
 * entry.
 */
#include "Shell/Menus/VLMLogMessage.h"

#include "Shell/Menus/VLMAppMenu.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Singletons/VLMLogger.h"
#include "Core/Utilities/VLMFileUrls.h"
#include "Platform/System/UserDefaults.h"

#include <system_error>
#include <utility>

std::optional<std::vector<VLMLogAttachment>> vlm_log_attachments(const std::filesystem::path& folder,
                                                                 std::string& error) {
  std::error_code failure;
  // The error_code form reports a missing or unreadable folder through `failure` instead of
  // throwing.
  std::filesystem::directory_iterator listing(folder, failure);
  if (failure) {
    error = failure.message();
    return std::nullopt;
  }
  std::vector<VLMLogAttachment> attachments;
  for (const std::filesystem::directory_entry& entry : listing) {
    // A status that cannot be read makes is_regular_file answer false, so that entry is skipped
    // and the listing goes on.
    std::error_code status_failure;
    // The entry itself, not what a link points to.
    if (!entry.is_regular_file(status_failure) || entry.is_symlink(status_failure)) continue;
    attachments.push_back({entry.path().filename().string(), url_file_size(entry.path()), entry.path()});
  }
  return attachments;
}

std::string vlm_log_subject(const VLMConfig& config) {
  // With all three parts missing the fixed text still stands: "Nova  [ - ]".
  return "Nova " + config.os_system.value_or("") + " [" + config.app_short_version.value_or("") + " - " +
         config.app_version.value_or("") + "]";
}

std::shared_ptr<VLMComposerInfoBag> vlm_log_message_bag(const std::vector<VLMLogAttachment>& attachments,
                                                        const std::string& support_address, const VLMConfig& config) {
  auto bag = std::make_shared<VLMComposerInfoBag>();
  bag->ci_to = {VLMComposerAddress(support_address, "Support")};
  for (const VLMLogAttachment& attachment : attachments) {
    VLMComposerAttachment file = VLMComposerAttachment::init_with_url(attachment.local_url, false, true);
    file.name = attachment.name;
    file.size = attachment.size;
    bag->ci_attachments.push_back(std::move(file));
  }
  bag->custom_subject = vlm_log_subject(config);
  return bag;
}

std::string VLMAppMenu::support_address() const {
  const nova::UserDefaults& store = defaults ? *defaults : nova::UserDefaults::standard();
  const std::optional<std::string> address = store.string_for_key(support_address_key);
  // An empty stored address counts as none, so the default takes its place.
  return address && !address->empty() ? *address : default_support_address;
}

void VLMAppMenu::compose_log_message(const VLMLogger& logger) {
  if (!logger.fileLogger) return;
  compose_log_message(logger.log_files_folder());
}

void VLMAppMenu::compose_log_message(const std::filesystem::path& logs_folder) {
  std::string error;
  const std::optional<std::vector<VLMLogAttachment>> attachments = vlm_log_attachments(logs_folder, error);
  // Only a failed listing stops here; a folder without log files gives an empty list, and the
  // message then has no attachments.
  if (!attachments) {
    log_error("send_logs " + error);
    return;
  }
  if (!run_action) return;
  VLMActionCommand command;
  command.action_type = vlm_action_type::compose_custom;
  command.composer_bag = vlm_log_message_bag(*attachments, support_address(), VLMConfig::shared());
  run_action(std::move(command));
}
