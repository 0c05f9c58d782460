// One part of a parsed MIME message (GMime underneath): a multipart container with sub-parts,
// or a leaf (a body part, an attachment, or an attached message/rfc822, which counts as a leaf).
// A part keeps its message's data alive; copies share it. A message and its parts are used from
// one thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _GMimeObject GMimeObject;

namespace nova::mail {

class MimePart {
 public:
  bool is_multipart() const;
  // An attached message (message/rfc822): a leaf here.
  bool is_message() const;
  // "type/subtype" as the part declares it (RFC 2045's text/plain when it declares nothing);
  // absent when the parser gave it no type at all.
  std::optional<std::string> mime_type() const;
  // The parts of a multipart container, in order; empty for a leaf.
  std::vector<MimePart> sub_parts() const;

  // The top-level part of an attached message; absent for any other part.
  std::optional<MimePart> message_body() const;

  std::optional<std::string> filename() const;
  // A parameter of the Content-Type header as the part has it. GMime reads a type without a
  // subtype ("application-x-gzip; name=logs.gz") as application/octet-stream and drops its
  // parameters, so that filename() has no name from it; this reads the header itself.
  std::optional<std::string> declared_type_parameter(const std::string& name) const;
  // The Content-ID without its angle brackets.
  std::optional<std::string> content_id() const;
  std::optional<std::string> charset() const;
  // True when the Content-Disposition says "attachment".
  bool is_attachment() const;
  // True when the Content-Disposition says "inline".
  bool is_inline() const;
  // True for a leaf that carries content (an attached message always does).
  bool has_content() const;
  // A text leaf's content decoded to UTF-8 from its charset; absent for any other part.
  std::optional<std::string> text() const;
  // A leaf's content with its transfer encoding undone (an attached message: its full text);
  // empty for a container.
  std::string content() const;

 private:
  friend class MimeMessage;
  explicit MimePart(std::shared_ptr<GMimeObject> object) : object_(std::move(object)) {}

  std::shared_ptr<GMimeObject> object_;
};

}  // namespace nova::mail
