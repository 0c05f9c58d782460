#include "Formats/Tnef/LibytnefRtfBody.h"

#include "Formats/Tnef/LibytnefProperties.h"
#include "Formats/Tnef/RtfPlainText.h"

#include <array>
#include <cstdint>

namespace LibytnefRtfBody {

namespace {

std::uint32_t word_at(const std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

constexpr std::uint32_t uncompressed_magic = 0x414C454D;  // "MELA"
constexpr std::size_t header_bytes = 16;                  // compressed size, raw size, magic, CRC
// One control byte covers 8 references of 2 bytes that stand for up to 17 bytes each, so the text
// is never more than about 70 times the compressed stream.
constexpr std::uint64_t max_expansion = 72;

// The dictionary's first bytes: the text every compressed stream may refer to.
constexpr std::string_view dictionary_start =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";

// LZFu: control bytes whose bits, lowest first, say whether a literal byte or a 2-byte reference
// (12-bit dictionary offset, 4-bit length less 2) follows; a reference to the write position ends
// the stream. Absent when the stream ends before its raw size is reached.
std::optional<std::string> decompress(std::string_view compressed, std::size_t raw_size) {
  std::array<char, 4096> dictionary{};
  std::copy(dictionary_start.begin(), dictionary_start.end(), dictionary.begin());
  std::size_t write = dictionary_start.size(), in = 0;
  std::string out;
  out.reserve(raw_size);
  auto put = [&](char c) {
    out += c;
    dictionary[write] = c;
    write = (write + 1) % dictionary.size();
  };
  while (in < compressed.size() && out.size() < raw_size) {
    const unsigned char control = static_cast<unsigned char>(compressed[in++]);
    for (int bit = 0; bit < 8 && out.size() < raw_size; ++bit) {
      if (!(control & (1 << bit))) {
        if (in >= compressed.size()) return std::nullopt;
        put(compressed[in++]);
        continue;
      }
      if (in + 2 > compressed.size()) return std::nullopt;
      const unsigned int reference =
          (static_cast<unsigned char>(compressed[in]) << 8) | static_cast<unsigned char>(compressed[in + 1]);
      in += 2;
      const std::size_t offset = reference >> 4, length = (reference & 0x0F) + 2;
      if (offset == write) return out;  // the end of the stream
      for (std::size_t i = 0; i < length && out.size() < raw_size; ++i)
        put(dictionary[(offset + i) % dictionary.size()]);
    }
  }
  if (out.size() < raw_size) return std::nullopt;
  return out;
}

}  // namespace

// IsCompressedRTF tells the two known forms ("LZFu" compressed, "MELA" uncompressed) from others.
std::optional<std::string> decompressed(variableLength& value) {
  const std::string_view bytes = LibytnefProperties::bytes(value);
  if (bytes.size() < header_bytes || IsCompressedRTF(&value) != 1) return std::nullopt;
  const std::uint64_t compressed_size = word_at(bytes, 0), raw_size = word_at(bytes, 4);
  if (compressed_size + 4 != bytes.size()) return std::nullopt;
  const std::string_view stream = bytes.substr(header_bytes);
  if (word_at(bytes, 8) == uncompressed_magic) {
    if (raw_size > stream.size()) return std::nullopt;
    return std::string(stream.substr(0, raw_size));
  }
  if (raw_size > stream.size() * max_expansion + 256) return std::nullopt;
  return decompress(stream, raw_size);
}

std::optional<std::string> plainText(variableLength& value) {
  const auto rtf = decompressed(value);
  if (!rtf) return std::nullopt;
  return RtfPlainText::text(*rtf);
}

}  // namespace LibytnefRtfBody
