// One attachment of a message being written: a file (normally a copy inside the composer's
// folder) with what the message needs to know of it. Its key is the zguid of the stored
// attachment it came from or was saved as, else the file's URL; two attachments are equal when
// their keys are, and the draft conversion matches stored attachments by the same key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class VLMComposerAttachment {
 public:
  // `name` is the last component of the path and `size` the file's size now (0 when it cannot
  // be read, logged).
  static VLMComposerAttachment init_with_url(const std::filesystem::path& local_url, bool is_internal,
                                             bool added_from_start, std::string content_id = {},
                                             bool is_signature = false, std::string original_attachment_zguid = {});

  bool added_from_start = false;  // came with the message rather than added in the composer
  std::string original_attachment_zguid;
  std::string name;
  std::int64_t size = 0;
  bool is_internal = false;  // an inline image of the body
  std::string content_id;
  std::filesystem::path local_url;
  bool is_signature = false;

  std::string attachment_key() const;
  // A new attachment of the same file and fields, its name and size read again from the file.
  VLMComposerAttachment mutable_copy() const;

  friend bool operator==(const VLMComposerAttachment& a, const VLMComposerAttachment& b) {
    return a.attachment_key() == b.attachment_key();
  }
};
