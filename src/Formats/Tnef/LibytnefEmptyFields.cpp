#include "Formats/Tnef/LibytnefEmptyFields.h"

#include <cstdint>

namespace LibytnefEmptyFields {

namespace {

constexpr std::size_t lead_bytes = 6;          // the signature and the key
constexpr std::size_t header_bytes = 9;        // level, attribute id, size
constexpr std::size_t checksum_bytes = 2;
constexpr std::uint32_t renderingAttribute = 0x00069002;  // begins an attachment
constexpr std::uint32_t attachDataAttribute = 0x0006800F;

std::uint32_t word32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

Stripped strip(std::string_view stream) {
  Stripped out;
  if (stream.size() < lead_bytes) {
    out.stream.assign(stream);
    return out;
  }
  out.stream.reserve(stream.size());
  out.stream.append(stream.substr(0, lead_bytes));
  std::size_t at = lead_bytes, attachments = 0;
  while (stream.size() - at >= header_bytes) {
    const std::uint32_t id = word32(stream, at + 1), size = word32(stream, at + 5);
    const std::size_t left = stream.size() - at - header_bytes;
    if (size > left || left - size < checksum_bytes) break;
    const std::size_t length = header_bytes + size + checksum_bytes;
    if (size == 0) {
      // An empty rendering record goes too: what follows it is read as more of the attachment
      // before (where the check refuses a second title or data).
      if (id == attachDataAttribute && attachments > 0) out.emptyFiles.push_back(attachments - 1);
    } else {
      if (id == renderingAttribute) ++attachments;
      out.stream.append(stream.substr(at, length));
    }
    at += length;
  }
  out.stream.append(stream.substr(at));
  return out;
}

}  // namespace LibytnefEmptyFields
