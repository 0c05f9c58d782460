// One file made into a part of an outgoing message: its bytes, its name (the file's last path
// component) and its type, guessed by GIO from the name and the first bytes; attached, or inline
// with a content id that the HTML body's "cid:" links name.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace nova::mail {

class MimeFilePart {
 public:
  // Nothing when the file cannot be read; `error` (when given) then says why.
  static std::optional<MimeFilePart> from_file(const std::filesystem::path& file, std::string* error = nullptr);
  MimeFilePart(std::string file_name, std::string data);

  const std::string& file_name() const { return file_name_; }
  // "type/subtype"; "application/octet-stream" when nothing better is known.
  const std::string& mime_type() const { return mime_type_; }
  const std::string& data() const { return *data_; }

  bool is_inline() const { return inline_; }
  void set_inline(bool is_inline) { inline_ = is_inline; }
  // Without angle brackets.
  const std::string& content_id() const { return content_id_; }
  void set_content_id(std::string content_id) { content_id_ = std::move(content_id); }

 private:
  std::string file_name_;
  std::string mime_type_;
  std::shared_ptr<const std::string> data_;  // copies of a part share the file's bytes
  std::string content_id_;
  bool inline_ = false;
};

}  // namespace nova::mail
