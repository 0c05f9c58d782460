/*
 * Turns the pictures found by the sources into PNG files and reports which were saved. execute
 * takes the outcomes from the step before and passes them to save_icons, which calls save_icon for
 * each and sets one flag per success. A refused or failed picture only leaves its flag unset, so
 * the other sources still get their turn.
 */
#include "Contacts/Avatars/VLMIconSaveToDiskOperation.h"

#include "Contacts/Avatars/VLMIconManager.h"
#include "Core/Logging/VLMLog.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/System/AtomicFile.h"
#include "Core/Errors/VLMErrorEnums.h"

#include <exception>
#include <system_error>

namespace {

// Returns a reference into saved, so that the caller can set the flag of the source directly.
std::int16_t& flag_of(VLMSaveIcon& saved, icon_module_type type) {
  switch (type) {
    case icon_module_type::icon_contacts: return saved.contact;
    case icon_module_type::icon_gmail: return saved.gmail;
    case icon_module_type::icon_gravatar: return saved.gravatar;
    case icon_module_type::icon_storage: return saved.storage;
  }
  return saved.contact;
}

}  // namespace

void VLMIconSaveToDiskOperation::execute() {
  if (!icon_fetches) {
    if (VLMOperationPtr previous = previous_operation()) icon_fetches = previous->result().as<VLMIconFetchList>();
  }
  // An empty list passes this test and gives an outcome without mail or flags.
  if (!icon_fetches || !icon_path || !icon_extension) throw VLMError(operation_error::invalid_input);
  finish(save_icons(*icon_path, *icon_extension, *icon_fetches), std::nullopt);
}

bool VLMIconSaveToDiskOperation::is_big_enough(const VLMImage& image) const {
  // The fraction is cut off. With 32.0 a picture of 32 by 32 is accepted and one of 31 by 64
  // refused.
  const int size = static_cast<int>(icon_size);
  return image.width >= size && image.height >= size;
}

VLMSaveIcon VLMIconSaveToDiskOperation::save_icons(const std::filesystem::path& path, const std::string& extension,
                                                   const VLMIconFetchList& fetches) const {
  VLMSaveIcon out;
  if (fetches.empty()) return out;
  // The first outcome names the mail for the whole list; when it is null the result has no mail.
  out.mail = fetches.front() ? fetches.front()->mail : std::nullopt;
  for (const VLMIconFetchPtr& fetch : fetches) {
    if (fetch && save_icon(path, extension, *fetch)) flag_of(out, fetch->icon_type) = 1;
  }
  if (out.saved_any()) log_verbose("save_icons " + out.mail.value_or(""));
  return out;
}

bool VLMIconSaveToDiskOperation::save_icon(const std::filesystem::path& path, const std::string& extension,
                                           const VLMIconFetch& fetch) const {
  if (!fetch.image) return false;
  if (!fetch.mail) {
    log_warn("missing mail");
    return false;
  }
  if (!is_big_enough(*fetch.image)) {
    log_warn("too little icon " + *fetch.mail + " " + std::to_string(fetch.image->width) + "x" +
             std::to_string(fetch.image->height));
    return false;
  }
  // The file is named without "_bw": this step saves the plain variant only.
  const std::optional<std::filesystem::path> file = VLMIconManager::icon_file_path(path, extension, fetch, false);
  if (!file) {
    ::log_error("cannot get final_path for " + *fetch.mail);
    return false;
  }
  std::error_code error;
  // Needed above all for Gmail, whose account folders setup_paths does not create.
  std::filesystem::create_directories(file->parent_path(), error);
  if (error) {
    ::log_error("cannot create icon_path " + error.message());
    return false;
  }
  const int size = static_cast<int>(icon_size);
  // Both sides are forced to the same length, so proportions are not kept: 64 by 40 becomes 32 by
  // 32.
  const std::optional<std::vector<std::uint8_t>> data =
      VLMAttachmentUtility::png_data(fetch.image->stretched(size, size));
  if (!data) {
    ::log_error("cannot convert icon to png");
    return false;
  }
  // An exception is turned into false here, as it would otherwise end the loop in save_icons and
  // lose the flags already set.
  try {
    nova::write_file_atomically(*file, std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
  } catch (const std::exception& failure) {
    ::log_error(std::string("cannot write icon ") + failure.what());
    return false;
  }
  return true;
}
