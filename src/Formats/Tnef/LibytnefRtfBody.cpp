#include "Formats/Tnef/LibytnefRtfBody.h"

#include "Formats/Tnef/LibytnefProperties.h"
#include "Formats/Tnef/RtfPlainText.h"

#include <cstdint>
#include <cstdlib>

namespace LibytnefRtfBody {

namespace {

std::uint32_t word_at(const std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

constexpr std::uint32_t compressed_magic = 0x75465A4C;    // "LZFu"
constexpr std::uint32_t uncompressed_magic = 0x414C454D;  // "MELA"
// One LZFu control byte covers 8 tokens of 2 bytes that stand for up to 17 bytes each, so the
// text is never more than about 70 times the compressed stream.
constexpr std::uint64_t max_expansion = 72;

// The header (compressed size, raw size, magic, CRC) fits the value. libytnef prints a line to
// standard output for a value shorter than 20 bytes or a compressed size that is not the value's
// size less 4.
bool header_fits(std::string_view bytes) {
  if (bytes.size() < 20) return false;
  const std::uint64_t compressed_size = word_at(bytes, 0), raw_size = word_at(bytes, 4);
  const std::uint32_t magic = word_at(bytes, 8);
  if (compressed_size + 4 != bytes.size()) return false;
  if (magic == uncompressed_magic) return raw_size <= bytes.size() - 16;
  if (magic == compressed_magic) return raw_size <= (compressed_size - 12) * max_expansion + 256;
  return false;
}

}  // namespace

std::optional<std::string> decompressed(variableLength& value) {
  const std::string_view bytes = LibytnefProperties::bytes(value);
  if (!header_fits(bytes) || IsCompressedRTF(&value) != 1) return std::nullopt;
  // libytnef answers nothing for the uncompressed form (it copies from the wrong offset and
  // returns no result), so that one is read here.
  if (word_at(bytes, 8) == uncompressed_magic) return std::string(bytes.substr(16, word_at(bytes, 4)));
  // Its decompressor may read the two bytes of a reference past the value's end: it reads a
  // copy with two zero bytes after it.
  std::string padded(bytes);
  padded.append(2, '\0');
  variableLength copy{reinterpret_cast<BYTE*>(padded.data()), value.size};
  int size = 0;
  BYTE* rtf = DecompressRTF(&copy, &size);
  if (!rtf) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(rtf), size > 0 ? static_cast<std::size_t>(size) : 0);
  std::free(rtf);
  return text;
}

std::optional<std::string> plainText(variableLength& value) {
  const auto rtf = decompressed(value);
  if (!rtf) return std::nullopt;
  return RtfPlainText::text(*rtf);
}

}  // namespace LibytnefRtfBody
