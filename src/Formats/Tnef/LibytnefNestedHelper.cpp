// The lookups, escaping and quoting the item writers share.
#include "Formats/Tnef/LibytnefNestedHelper.h"

#include "Formats/Tnef/LibytnefProperties.h"

namespace P = LibytnefProperties;

namespace {

// The lookup passed in decides whether standard or named properties are searched. The first form
// found settles the result: an 8-bit value that does not decode is not followed by a try of the
// Unicode one.
std::optional<std::string> text_lookup(MAPIProps& props, unsigned int propid,
                                       variableLength* (*lookup)(MAPIProps&, unsigned int)) {
  if (variableLength* value = lookup(props, P::tag(P::string8, propid)))
    return P::windows1252(P::untilNul(P::bytes(*value)));
  if (variableLength* value = lookup(props, P::tag(P::unicode, propid)))
    return P::utf8(P::untilNul(P::bytes(*value)));
  return std::nullopt;
}

// `format` with its "%s" replaced by the text.
std::string filled(std::string_view format, std::string_view text) {
  // Only the first "%s" is filled, and the text is inserted as it is, so a percent sign in a
  // property's value has no effect. A format without "%s" comes back unchanged.
  std::string out(format);
  const std::size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, text);
  return out;
}

void append_value(std::string& out, variableLength* value, unsigned int proptype, std::string_view format) {
  if (!value) return;
  const std::string_view bytes = P::bytes(*value);
  // A lone NUL is an empty string with its terminator; it would otherwise write a line with no
  // value.
  if (bytes.empty() || (bytes.size() == 1 && bytes[0] == '\0')) return;
  // Every type but Unicode is decoded as Windows-1252, so callers should ask only for text types.
  const auto text = proptype == P::unicode ? P::utf8(P::untilNul(bytes)) : P::windows1252(P::untilNul(bytes));
  if (text) out += filled(format, *text);
}

}  // namespace

std::optional<std::string> LibytnefNestedHelper::stringFromMapiProp(MAPIProps& props, unsigned int propid) {
  return text_lookup(props, propid, P::standard);
}

std::optional<std::string> LibytnefNestedHelper::stringFromMapiUserProp(MAPIProps& props, unsigned int propid) {
  return text_lookup(props, propid, P::named);
}

// Works byte by byte, which is sound for UTF-8 because the bytes of a multi-byte character are all
// 0x80 or above and never equal an escaped one. "a;b" becomes "a\;b".
std::string LibytnefNestedHelper::escapeString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case ';': out += "\\;"; break;
      case ',': out += "\\,"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<std::string> LibytnefNestedHelper::variableLengthToString(const unsigned char* bytes, std::size_t size) {
  // No bytes means an empty text, not an absent one, so a caller's value_or() default does not
  // apply.
  if (!bytes) return std::string();
  return P::windows1252(P::untilNul({reinterpret_cast<const char*>(bytes), size}));
}

// "a", CR, LF, "b" becomes "a=0Ab". An "=" already in the text is not encoded.
void LibytnefNestedHelper::appendQuoted(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\n')
      out += "=0A";
    else if (c != '\r')
      out += c;
  }
}

void LibytnefNestedHelper::appendQuoted(std::string& out, const unsigned char* bytes, std::size_t size) {
  if (!bytes || size < 2) return;
  // Stops one short of the end to leave out the terminator. NULs before it are skipped and do not
  // end the text.
  for (std::size_t i = 0; i + 1 < size; ++i) {
    if (bytes[i] == '\0') continue;
    const char byte = static_cast<char>(bytes[i]);
    // Decoded one byte at a time, so a byte that does not decode drops out alone and the rest is
    // kept.
    if (const auto text = P::windows1252({&byte, 1})) appendQuoted(out, *text);
  }
}

void LibytnefNestedHelper::appendStringProperty(std::string& out, TNEFStruct& tnef, unsigned int propid,
                                                std::string_view format) {
  // Writes the line whenever the lookup gives a text, even an empty one, whereas appendProperty
  // leaves empty values out.
  if (const auto text = stringFromMapiProp(tnef.MapiProperties, propid)) out += filled(format, *text);
}

void LibytnefNestedHelper::appendUserStringProperty(std::string& out, TNEFStruct& tnef, unsigned int propid,
                                                    std::string_view format) {
  appendStringProperty(out, tnef, propid, format);
}

// Looks for the one type given and does not fall back from 8-bit to Unicode as stringFromMapiProp
// does.
void LibytnefNestedHelper::appendProperty(std::string& out, TNEFStruct& tnef, unsigned int proptype,
                                          unsigned int propid, std::string_view format) {
  append_value(out, P::standard(tnef.MapiProperties, P::tag(proptype, propid)), proptype, format);
}

void LibytnefNestedHelper::appendUserProperty(std::string& out, TNEFStruct& tnef, unsigned int proptype,
                                              unsigned int propid, std::string_view format) {
  append_value(out, P::named(tnef.MapiProperties, P::tag(proptype, propid)), proptype, format);
}

// Keeps only text directly inside the outermost braces, so deeper groups such as a font table are
// dropped. "{\rtf1 Hi, all}" gives "Hi\, all" and a line feed: the backslash starts a control
// word, the blank after "rtf1" ends it, and the comma is escaped.
std::string LibytnefNestedHelper::PrintRTF(const unsigned char* bytes, std::size_t size) {
  std::string out;
  int depth = 0;
  bool in_control_word = false;
  for (std::size_t i = 0; i < size && bytes; ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == '\\') {
      in_control_word = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      --depth;
      // A closing brace ends a control word too; otherwise the first word after the group would be
      // lost.
      in_control_word = false;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      // The white space that ends a control word belongs to it and is not copied.
      if (in_control_word) {
        in_control_word = false;
      } else if (depth == 1) {
        if (c == '\n') out += "\\n";
        else if (c != '\r') out += c;
      }
    } else if (depth == 1 && !in_control_word) {
      if (c == ',') out += "\\,";
      else if (c == ';') out += "\\;";
      else out += c;
    }
  }
  // The line feed is added even when there is no text or no bytes.
  return out + "\n";
}
