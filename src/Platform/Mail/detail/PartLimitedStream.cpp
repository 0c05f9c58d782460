#include "Platform/Mail/detail/PartLimitedStream.h"

namespace nova::mail::detail {
namespace {

struct PartLimitedStream {
  GMimeStreamMem parent;
  std::size_t parts;
  std::size_t max_parts;
  gboolean reached;
};

struct PartLimitedStreamClass {
  GMimeStreamMemClass parent_class;
};

GMimeStreamClass* g_parent_class = nullptr;

PartLimitedStream* limited(GMimeStream* stream) { return reinterpret_cast<PartLimitedStream*>(stream); }

void count_part(GMimeStream* stream) {
  PartLimitedStream* self = limited(stream);
  if (self->reached || ++self->parts <= self->max_parts) return;
  self->reached = TRUE;
  // Nothing past what the parser has read so far: it sees the end of the message there.
  g_mime_stream_set_bounds(stream, stream->bound_start, stream->position);
}

GMimeStream* counting_substream(GMimeStream* stream, gint64 start, gint64 end) {
  GMimeStream* sub = g_parent_class->substream(stream, start, end);
  count_part(stream);
  return sub;
}

void class_init(gpointer klass, gpointer) {
  g_parent_class = GMIME_STREAM_CLASS(g_type_class_peek_parent(klass));
  GMIME_STREAM_CLASS(klass)->substream = counting_substream;
}

GType part_limited_stream_type() {
  static gsize type = 0;
  if (g_once_init_enter(&type)) {
    GType registered = g_type_register_static_simple(GMIME_TYPE_STREAM_MEM, "NovaPartLimitedStream",
                                                     sizeof(PartLimitedStreamClass), class_init,
                                                     sizeof(PartLimitedStream), nullptr, GTypeFlags(0));
    g_once_init_leave(&type, registered);
  }
  return static_cast<GType>(type);
}

// Containers and attached messages have no content stream of their own: they are counted by
// the type their Content-Type header declares.
void on_content_type(GMimeParser*, const char*, const char* value, gint64, gpointer stream) {
  if (!value) return;
  GMimeContentType* type = g_mime_content_type_parse(nullptr, value);
  if (!type) return;
  if (g_mime_content_type_is_type(type, "multipart", "*") || g_mime_content_type_is_type(type, "message", "rfc822") ||
      g_mime_content_type_is_type(type, "message", "news") || g_mime_content_type_is_type(type, "message", "global")) {
    count_part(GMIME_STREAM(stream));
  }
  g_object_unref(type);
}

}  // namespace

GMimeStream* new_part_limited_stream(std::string_view bytes, std::size_t max_parts) {
  auto* stream = static_cast<GMimeStream*>(g_object_new(part_limited_stream_type(), nullptr));
  GByteArray* buffer = g_byte_array_sized_new(static_cast<guint>(bytes.size()));
  g_byte_array_append(buffer, reinterpret_cast<const guint8*>(bytes.data()), static_cast<guint>(bytes.size()));
  g_mime_stream_mem_set_byte_array(GMIME_STREAM_MEM(stream), buffer);
  g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream), TRUE);  // the buffer goes with the stream
  g_mime_stream_construct(stream, 0, -1);
  PartLimitedStream* self = limited(stream);
  self->parts = 0;
  self->max_parts = max_parts;
  self->reached = FALSE;
  return stream;
}

void count_parts_of(GMimeParser* parser, GMimeStream* stream) {
  g_mime_parser_set_header_regex(parser, "^Content-Type[ \t]*$", on_content_type, stream);
}

bool part_limit_reached(GMimeStream* stream) { return limited(stream)->reached; }

}  // namespace nova::mail::detail
