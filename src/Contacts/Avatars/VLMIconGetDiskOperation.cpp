/*
 * Turns the store step's answer into the picture a lookup returns. A valid answer leads to the
 * saved file of the named source, with storage icons tried by domain; otherwise the person module
 * supplies the picture. The helpers report a missing file as nothing, so the operation finishes
 * with a result whether or not it has an image.
 */
#include "Contacts/Avatars/VLMIconGetDiskOperation.h"

#include "Contacts/Avatars/VLMIconImageFile.h"
#include "Contacts/Avatars/VLMIconManager.h"
#include "Contacts/Avatars/VLMPersonModuleIcon.h"
#include "Core/Errors/VLMErrorEnums.h"

#include <system_error>

namespace {

// A file that cannot be read as an image counts as not found, so the path is returned only
// together with a picture.
std::optional<VLMImagePath> read_found(const std::optional<std::filesystem::path>& file) {
  if (!file) return std::nullopt;
  std::shared_ptr<const VLMImage> image = vlm_read_icon_image(*file);
  if (!image) return std::nullopt;
  return VLMImagePath{image, *file};
}

// The first account folder below `gmail_path` that holds `file_name`.
std::optional<std::filesystem::path> gmail_file(const std::filesystem::path& gmail_path, const std::string& file_name) {
  // The error_code overload turns a missing or unreadable folder into "not found" instead of an
  // exception. Entries come in no specified order, so "first" depends on the file system.
  std::error_code error;
  std::filesystem::directory_iterator entries(gmail_path, error);
  if (error) return std::nullopt;
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (entries->path().filename().string().starts_with(".")) continue;
    std::filesystem::path candidate = entries->path() / file_name;
    std::error_code missing;
    if (std::filesystem::exists(candidate, missing)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<VLMImagePath> VLMIconGetDiskOperation::find_icon_file(const VLMGetIconInfo& info,
                                                                    const VLMIconFetch& fetch) {
  const std::string extension = info.icon_extension.value_or("");
  // The store step names no account for a Gmail picture, so the account folder cannot be computed
  // and the folders are searched instead.
  if (fetch.icon_type == icon_module_type::icon_gmail) {
    if (!fetch.mail || !info.gmail_path) return std::nullopt;
    // Only the first folder that holds the file is read.
    return read_found(gmail_file(*info.gmail_path, VLMIconManager::file_stem(*fetch.mail, info.bw) + "." + extension));
  }
  if (!info.icon_path) return std::nullopt;
  return read_found(VLMIconManager::icon_file_path(*info.icon_path, extension, fetch, info.bw));
}

std::optional<VLMImagePath> VLMIconGetDiskOperation::find_domain_icon(const VLMGetIconInfo& info,
                                                                      VLMIconFetch& fetch) {
  if (!fetch.mail) return std::nullopt;
  if (std::optional<std::string> parent = VLMIconManager::parent_domain(*fetch.mail)) {
    fetch.domain = parent;
    if (std::optional<VLMImagePath> found = find_icon_file(info, fetch)) return found;
  }
  if (std::optional<std::string> domain = VLMIconManager::mail_domain(*fetch.mail)) {
    fetch.domain = domain;
    return find_icon_file(info, fetch);
  }
  return std::nullopt;
}

void VLMIconGetDiskOperation::execute() {
  if (!icon_fetch) {
    // A fetch set by the caller wins; the previous step's result is only taken when there is none.
    if (VLMOperationPtr previous = previous_operation()) {
      if (std::optional<VLMIconFetchPtr> fetched = previous->result().as<VLMIconFetchPtr>()) icon_fetch = *fetched;
    }
  }
  if (!icon_fetch || !icon_info || !icon_info->mail || !icon_info->user_name) {
    throw VLMError(operation_error::invalid_input);
  }
  auto result = std::make_shared<VLMGetIconResult>();
  result->ir_mail = *icon_info->mail;

  std::optional<VLMImagePath> found;
  if (icon_fetch->valid) {
    if (icon_fetch->icon_type == icon_module_type::icon_storage) found = find_domain_icon(*icon_info, *icon_fetch);
    if (!found) found = find_icon_file(*icon_info, *icon_fetch);
  } else {
    // Without a person module the result has no image, but it is still marked as a person.
    if (icon_info->person_module) {
      found = icon_info->person_module->person_icon(*icon_info->mail, *icon_info->user_name, icon_info->bw);
    }
    result->ir_person = true;
  }
  // When a saved source's file is not found, the image and path stay unset and ir_person stays
  // false; initials are not tried in its place.
  if (found) {
    result->ir_image = found->image;
    result->ir_path = found->path;
  }
  finish(result, std::nullopt);
}
