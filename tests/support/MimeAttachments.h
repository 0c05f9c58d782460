// RFC 822 bytes read by GMime itself (not by the program's own MIME layer): the message handed
// to a caller, and the attached files with their names and decoded bytes.
#pragma once

#include <gmime/gmime.h>

#include <map>
#include <string>

namespace nova::test {

// Hands the message GMime reads from the bytes to `use`; false when it reads none.
template <class Use>
bool with_gmime_message(const std::string& bytes, Use&& use) {
  g_mime_init();
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  if (message) {
    use(message);
    g_object_unref(message);
  }
  g_object_unref(parser);
  g_object_unref(stream);
  return message != nullptr;
}

// Each attached file's name with its decoded bytes.
using AttachedFiles = std::multimap<std::string, std::string>;

inline AttachedFiles attached_files(const std::string& bytes) {
  AttachedFiles files;
  with_gmime_message(bytes, [&](GMimeMessage* message) {
    g_mime_message_foreach(
        message,
        [](GMimeObject*, GMimeObject* part, gpointer found) {
          if (!GMIME_IS_PART(part) || !g_mime_part_is_attachment(GMIME_PART(part))) return;
          GMimeStream* content = g_mime_stream_mem_new();
          g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(part)), content);
          GByteArray* decoded = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(content));
          const char* name = g_mime_part_get_filename(GMIME_PART(part));
          static_cast<AttachedFiles*>(found)->emplace(
              name ? name : "", std::string(reinterpret_cast<const char*>(decoded->data), decoded->len));
          g_object_unref(content);
        },
        &files);
  });
  return files;
}

}  // namespace nova::test
