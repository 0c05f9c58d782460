// Where the files of each account, message and signature live on disk, below the "Files" folder
// of the configuration (one folder per account or alias, named by its zguid):
//
//   <zguid>/AIcon/icon.png             the account picture (when it has one)
//   <zguid>/AMessages/<message zguid>  a message's attachments ("local_" + zguid for a draft)
//   <zguid>/ASignatures/<zguid>        a signature's attachments
//   <zguid>/aainfo.txt                 "account: <mail>" or "alias: <mail>"
//
// An attachment's file is named after the attachment. The files of received mail lie directly
// in their message's folder (the parts of one message are given names of their own). Those a
// draft or a signature stores (`own_folder` 1) lie each in a folder of its own, named by the
// attachment's zguid, inside the message's or signature's folder: attachments of one name never
// share a file, and removing one never takes another's bytes. Attachments stored before that
// (`own_folder` 0) are found where they were written, directly in the folder.
//
// Path operations throw VLMError (path_error, data_error, render_error, or the file system's
// error as a foreign error). Entities are read, so call them inside a store transaction.
#pragma once

#include "Store/Entities/VLMEntities.h"

#include <filesystem>
#include <optional>

namespace nova::data {
class Stack;
}

class VLMPathUtility {
 public:
  VLMPathUtility() = delete;

  static std::filesystem::path get_account_path(const VLMAccount& account);
  static std::filesystem::path get_message_path(const VLMMessage& message, bool create);
  static std::filesystem::path get_signature_path(const VLMSignature& signature);
  static std::filesystem::path create_signature_path(const VLMSignature& signature);
  // Creates the message folder of an ordinary attachment (not the attachment's own folder).
  // Throws data_error.missing_zguid for an attachment kept in a folder of its own that has no
  // zguid to name it.
  static std::filesystem::path get_attachment_path(const VLMAttachment& attachment);
  // Removes an attachment's file, found at `file` (get_attachment_path), and the folder of its
  // own when it has one and nothing else is left in it. Never throws: failures are logged.
  static void remove_attachment_file(const std::filesystem::path& file, bool own_folder);
  // Makes a file just written for the attachment, at `file` (get_attachment_path), part of the
  // store transaction the attachment is in: when that transaction, or the savepoint it was
  // written in, rolls back, the file goes, and with it the attachment's own folder and its
  // message's (or signature's) folder when nothing else is left in them. Only for a file that
  // was not there before the write: one the transaction replaced is not its to remove.
  static void remove_file_on_rollback(const VLMAttachment& attachment, const std::filesystem::path& file);
  // The last component of that path: the record's name, else its zguid, as one safe file name.
  static std::string get_attachment_file_name(const VLMAttachment& attachment);
  static std::filesystem::path get_render_path(const VLMBase& entity);
  // Creates the account (or alias) folder with its sub-folders, picture and info file.
  static std::filesystem::path create_account_path(const VLMAccount& account);

  // Remove a message's or an account's folder now (message synchronisation does so when it
  // rebuilds a message). They never throw: problems are logged.
  static void clean_message_files(const VLMMessage& message);
  static void clean_account_files(const VLMAccount& account);

  // The user's Downloads folder, or nothing when the system names none.
  static std::optional<std::filesystem::path> downloads_directory_url();

  // Registers the deletion steps of messages and accounts (aliases included) on a stack: their
  // folders are removed once the deleting transaction has committed, never after a rollback.
  static void install_delete_hooks(nova::data::Stack& stack);

  // The text of "aainfo.txt" for an account or alias.
  static std::string account_info_text(const VLMAccount& account);

 private:
  static std::optional<std::filesystem::path> files_folder(const VLMEntityHandle& entity);
  static std::string cleaning_text(const VLMEntityHandle& entity);
};
