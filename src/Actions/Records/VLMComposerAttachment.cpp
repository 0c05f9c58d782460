/*
 * Builds a composer attachment from a file path and derives the key that equality uses. A copy
 * goes back through init_with_url, so it takes its name and size from the path and file again.
 */
#include "Actions/Records/VLMComposerAttachment.h"

#include "Core/Utilities/VLMFileUrls.h"
#include "Formats/Text/VLMMailText.h"

#include <glib.h>

VLMComposerAttachment VLMComposerAttachment::init_with_url(const std::filesystem::path& local_url, bool is_internal,
                                                           bool added_from_start, std::string content_id,
                                                           bool is_signature, std::string original_attachment_zguid) {
  VLMComposerAttachment attachment;
  attachment.local_url = local_url;
  attachment.name = vlm_last_path_component(local_url.string());
  attachment.size = url_file_size(local_url);
  attachment.is_internal = is_internal;
  attachment.added_from_start = added_from_start;
  attachment.content_id = std::move(content_id);
  attachment.is_signature = is_signature;
  attachment.original_attachment_zguid = std::move(original_attachment_zguid);
  return attachment;
}

std::string VLMComposerAttachment::attachment_key() const {
  // The stored attachment's zguid wins, so two attachments with the same zguid are equal even when
  // their files differ.
  if (!original_attachment_zguid.empty()) return original_attachment_zguid;
  // The URL's absolute text: a relative path is taken from the working folder, as a file URL is.
  std::error_code ignored;
  // An empty path is left alone, and a failed conversion gives an empty result, for which the next
  // line puts the original path back.
  std::filesystem::path absolute = local_url.empty() ? local_url : std::filesystem::absolute(local_url, ignored);
  if (absolute.empty()) absolute = local_url;
  // GLib returns null for a path that is not absolute; otherwise the string is ours to free, after
  // it has been copied.
  gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
  if (!uri) return "file://" + absolute.string();
  std::string key(uri);
  g_free(uri);
  return key;
}

VLMComposerAttachment VLMComposerAttachment::mutable_copy() const {
  return init_with_url(local_url, is_internal, added_from_start, content_id, is_signature, original_attachment_zguid);
}
