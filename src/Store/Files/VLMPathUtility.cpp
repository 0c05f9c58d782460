/*
 * Works out where accounts, messages, signatures and attachments keep their files, creates
 * folders, and ties their removal to store transactions. Paths are built from the top down: the
 * account path hangs off the configured root, message and signature paths extend it, and an
 * attachment path extends one of those. Each zguid or file name joined on the way is checked to
 * stay directly inside its parent. Path and creation failures are thrown as VLMError, while
 * removal logs its failures and carries on.
 */
#include "Store/Files/VLMPathUtility.h"

#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Data/Stack.h"
#include "Platform/Data/Transaction.h"
#include "Platform/System/AtomicFile.h"
#include "Platform/System/PrivateFolder.h"
#include "Platform/System/XdgFolders.h"
#include "Store/Files/VLMSafeFileName.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Keeps the system's error number and appends the path, since the system's message alone does not
// tell which file failed.
VLMError file_system_error(const std::error_code& ec, const fs::path& path) {
  return VLMError::foreign("std::filesystem", ec.value(), ec.message() + ": " + path.string());
}

// An account's folders and files hold its mail: owner-only.
void make_folder(const fs::path& path) {
  try {
    nova::make_owner_only_folder(path);
  } catch (const std::system_error& error) {
    // `std::filesystem::filesystem_error` derives from `std::system_error`, so it is converted
    // here too.
    throw file_system_error(error.code(), path);
  }
}

// Writes through a fresh temporary file in the same folder and renames it into place.
void write_atomically(const fs::path& path, const void* data, std::size_t size) {
  try {
    nova::write_file_atomically(path, std::string_view(static_cast<const char*>(data), size));
  } catch (const std::system_error& error) {
    throw file_system_error(error.code(), path);
  }
}

// A joined child must stay directly inside its folder.
fs::path child_of(const fs::path& folder, const std::string& component) {
  fs::path result = folder / component;
  // The comparison is purely lexical and resolves no links. With folder /f/a, the component "../b"
  // normalises to /f/b, whose parent is /f, and "x/y" has the parent /f/a/x, so both are refused.
  // An absolute component replaces the folder altogether and fails the same way. An empty
  // component would pass, so callers must rule it out first.
  if (result.lexically_normal().parent_path() != folder.lexically_normal()) {
    throw VLMError(path_error::invalid_path);
  }
  return result;
}

std::string description(const VLMEntityHandle& entity) {
  return entity.object().entity().name() + " " + VLMBase(entity.object()).zguid();
}

// `symlink_status` looks at a link itself, so a dangling link is still removed. A folder that is
// already gone is no error and is not logged.
void remove_folder(const fs::path& path, const std::string& log_text) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return;
  fs::remove_all(path, ec);
  if (ec) log_error(log_text + " " + ec.message());
}

}  // namespace

fs::path VLMPathUtility::get_account_path(const VLMAccount& account) {
  const auto& root = VLMConfig::shared().app_file_path;
  if (!root || root->empty()) throw VLMError(path_error::invalid_file_path);
  const std::string zguid = account.zguid();
  // An empty zguid would make the result the root that holds every account's folder, and cleaning
  // that path would delete them all.
  if (zguid.empty()) throw VLMError(data_error::missing_zguid);
  return child_of(fs::path(*root), zguid);
}

// With `create` false nothing on disk changes, which is what cleaning needs. A draft with zguid 7F
// lives in AMessages/local_7F, a received message with the same zguid in AMessages/7F.
fs::path VLMPathUtility::get_message_path(const VLMMessage& message, bool create) {
  VLMAccount account = message.account();
  if (!account) throw VLMError(data_error::missing_account);
  const std::string zguid = message.zguid();
  if (zguid.empty()) throw VLMError(data_error::missing_zguid);
  const bool local = static_cast<bool>(VLMLocalMessage::cast(message.object()));
  fs::path path = child_of(get_account_path(account) / "AMessages", local ? "local_" + zguid : zguid);
  if (create) make_folder(path);
  return path;
}

// Only computes the path; `create_signature_path` is the variant that makes the folder.
fs::path VLMPathUtility::get_signature_path(const VLMSignature& signature) {
  VLMAccount account = signature.account();
  if (!account) throw VLMError(data_error::missing_account);
  const std::string zguid = signature.zguid();
  if (zguid.empty()) throw VLMError(data_error::missing_zguid);
  return child_of(get_account_path(account) / "ASignatures", zguid);
}

fs::path VLMPathUtility::create_signature_path(const VLMSignature& signature) {
  fs::path path = get_signature_path(signature);
  make_folder(path);
  return path;
}

// An absent or empty name gives way to the zguid. "no_name" appears when both are empty, or when
// the chosen text is "." or "..".
std::string VLMPathUtility::get_attachment_file_name(const VLMAttachment& attachment) {
  std::string name = attachment.name().value_or("");
  if (name.empty()) name = attachment.zguid();
  return vlm_safe_file_name(name, "no_name");
}

fs::path VLMPathUtility::get_attachment_path(const VLMAttachment& attachment) {
  const std::string file_name = get_attachment_file_name(attachment);
  fs::path folder;
  // Below 1 the owner is a message, otherwise a signature. An object that is not a signature
  // attachment yields an empty signature, so it ends in the same error as one whose signature is
  // missing.
  if (attachment.is_signature() < 1) {
    VLMMessage message = attachment.message();
    if (!message) throw VLMError(data_error::missing_message);
    folder = get_message_path(message, true);
  } else {
    VLMSignatureAttachment signature_attachment = VLMSignatureAttachment::cast(attachment.object());
    VLMSignature signature = signature_attachment ? signature_attachment.signature() : VLMSignature();
    if (!signature) throw VLMError(data_error::missing_signature);
    folder = get_signature_path(signature);
  }
  if (attachment.own_folder() >= 1) {
    const std::string zguid = attachment.zguid();
    if (zguid.empty()) throw VLMError(data_error::missing_zguid);
    folder = child_of(folder, zguid);
  }
  return child_of(folder, file_name);
}

// A file that is already gone sets no error, so its own folder is still tried. After a real
// failure the folder is left alone, as the file may still be in it.
void VLMPathUtility::remove_attachment_file(const fs::path& file, bool own_folder) {
  std::error_code ec;
  fs::remove(file, ec);
  if (ec) {
    log_error("cannot delete_attachment_file " + ec.message() + " (" + file.string() + ")");
    return;
  }
  // Only an empty folder goes: anything else in it is not this attachment's to remove.
  if (own_folder) fs::remove(file.parent_path(), ec);
}

void VLMPathUtility::remove_file_on_rollback(const VLMAttachment& attachment, const fs::path& file) {
  const bool own_folder = attachment.own_folder() >= 1;
  // For M/A/x.pdf in a folder of its own, the owner's folder is M, two levels up; for M/x.pdf it
  // is one level up.
  const fs::path owner_folder = own_folder ? file.parent_path().parent_path() : file.parent_path();
  attachment.object().transaction().after_rollback([file, own_folder, owner_folder] {
    // Innermost first: `fs::remove` takes only an empty directory, so the owner's folder can go
    // only after the file and the attachment's own folder. The callback works from copied paths
    // and reads no entity.
    remove_attachment_file(file, own_folder);
    std::error_code ec;
    fs::remove(owner_folder, ec);  // only when it is empty
  });
}

// Entities without a zguid share the folder "guid". The path is only computed, not created.
fs::path VLMPathUtility::get_render_path(const VLMBase& entity) {
  const auto& root = VLMConfig::shared().app_render_path;
  if (!root || root->empty()) throw VLMError(render_error::missing_render_path);
  std::string zguid = entity.zguid();
  return child_of(fs::path(*root), zguid.empty() ? "guid" : zguid);
}

std::string VLMPathUtility::account_info_text(const VLMAccount& account) {
  const std::string owner = account.alias() >= 1 ? "alias" : "account";
  return owner + ": " + account.mail().value_or("None");
}

fs::path VLMPathUtility::create_account_path(const VLMAccount& account) {
  fs::path path = get_account_path(account);
  std::error_code ec;
  // An existing folder is refused rather than reused, so another account's files are never mixed
  // in or overwritten.
  if (fs::exists(fs::symlink_status(path, ec))) throw VLMError(path_error::already_exist);
  make_folder(path);
  make_folder(path / "AIcon");
  make_folder(path / "AMessages");
  make_folder(path / "ASignatures");
  if (auto image = account.imageData()) {
    write_atomically(path / "AIcon" / "icon.png", image->data(), image->size());
  }
  const std::string info = account_info_text(account);
  write_atomically(path / "aainfo.txt", info.data(), info.size());
  return path;
}

// The folder a message's or an account's files live in, or nothing (logged) when it cannot be
// worked out.
std::optional<fs::path> VLMPathUtility::files_folder(const VLMEntityHandle& entity) {
  const bool is_message = static_cast<bool>(VLMMessage::cast(entity.object()));
  try {
    if (is_message) {
      VLMMessage message = VLMMessage::cast(entity.object());
      // A message's path lies below its account's, so without an account there is nothing to
      // locate, and this case is not logged.
      if (!message.account()) return std::nullopt;
      return get_message_path(message, false);
    }
    // Anything that is not a message is taken to be an account; the delete hooks are registered
    // for just these two.
    return get_account_path(VLMAccount::cast(entity.object()));
  } catch (const VLMError& error) {
    log_error(cleaning_text(entity) + " " + error.text());
    return std::nullopt;
  }
}

std::string VLMPathUtility::cleaning_text(const VLMEntityHandle& entity) {
  return (VLMMessage::cast(entity.object()) ? "error cleaning message " : "error cleaning account ") +
         description(entity);
}

void VLMPathUtility::clean_message_files(const VLMMessage& message) {
  if (auto path = files_folder(message)) remove_folder(*path, cleaning_text(message));
}

void VLMPathUtility::clean_account_files(const VLMAccount& account) {
  if (auto path = files_folder(account)) remove_folder(*path, cleaning_text(account));
}

// A non-empty XDG_DOWNLOAD_DIR is taken as it stands, without a look at the disk; the Downloads
// folder in the home directory counts only if it exists as a directory.
std::optional<fs::path> VLMPathUtility::downloads_directory_url() {
  if (const char* dir = std::getenv("XDG_DOWNLOAD_DIR"); dir && *dir) return fs::path(dir);
  fs::path path = nova::xdg::home() / "Downloads";
  std::error_code ec;
  if (fs::is_directory(path, ec)) return path;
  return std::nullopt;
}

void VLMPathUtility::install_delete_hooks(nova::data::Stack& stack) {
  // The path is worked out while the entity can still be read; the folder goes only once the
  // deletion has committed, so a rolled-back deletion keeps its files.
  auto hook = [](nova::data::Object& object) {
    // Path and log text are both worked out here, so the commit callback carries plain values and
    // no longer needs the deleted entity.
    VLMEntityHandle entity(object);
    auto path = files_folder(entity);
    if (!path) return;
    object.transaction().after_commit(
        [path = std::move(*path), text = cleaning_text(entity)] { remove_folder(path, text); });
  };
  // When an account and its messages go in one transaction, the account's folder may be removed
  // before those of its messages; `remove_folder` then finds nothing and returns quietly.
  stack.add_delete_hook(VLMMessage::entity(), hook);
  stack.add_delete_hook(VLMAccount::entity(), hook);
}
