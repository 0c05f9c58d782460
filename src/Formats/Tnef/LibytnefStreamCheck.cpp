#include "Formats/Tnef/LibytnefStreamCheck.h"

#include "Formats/Tnef/LibytnefApi.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

// libytnef prints a line to standard output for most faults it finds in a stream, and reads past
// a few attributes shorter than it expects. This walks the stream the way its parser does (the
// attributes with their sizes and checksums, the MAPI property blocks, the attributes of a fixed
// size) and answers the error it would give, so that such a stream never reaches it.
namespace LibytnefStreamCheck {

namespace {

constexpr std::uint32_t signature = 0x223E9F78;
constexpr std::uint32_t msgPropsAttribute = 0x00069003, attachmentAttribute = 0x00069005,
                        recipientTableAttribute = 0x00069004, versionAttribute = 0x00089006,
                        sentForAttribute = 0x00060001;
// The attributes read as a date (7 16-bit fields): sent, received, modified, the attachment's
// creation and modification, start and end.
constexpr std::uint32_t dateAttributes[] = {0x00038005, 0x00038006, 0x00038020, 0x00038012,
                                            0x00038013, 0x00030006, 0x00030007};
constexpr std::size_t date_bytes = 14;
// Attributes libytnef stores without freeing a value it stored before, so that a second one leaks
// the first: of the message (sender, body, code page, original class, properties), and of each
// attachment (title, data, icon, properties) until the next attachment's rendering record.
constexpr std::uint32_t renderingAttribute = 0x00069002;
constexpr std::uint32_t onceAttributes[] = {0x00008000, 0x0002800C, 0x00069007, 0x00070006, msgPropsAttribute};
constexpr std::uint32_t oncePerAttachmentAttributes[] = {0x00018010, 0x0006800F, 0x00068011, attachmentAttribute};
// Properties libytnef also keeps as the subject while it has none; an empty one is allocated
// but never freed.
constexpr std::uint32_t subjectIds[] = {0x0037, 0x0038, 0x0049, 0x0E1D, 0x0070};
constexpr std::uint32_t max_count = 1000;        // properties of a block, values of a property
constexpr std::uint32_t max_property_name_bytes = 100;     // a property name
constexpr std::uint32_t max_unicode_bytes = 100000;
constexpr std::uint32_t max_value_bytes = 524288;  // libytnef 2.0 takes a larger property value for corrupt

class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
  bool take(std::size_t n) {
    if (n > bytes_.size() - at_) return false;
    at_ += n;
    return true;
  }
  bool word(std::uint32_t& value, std::size_t n = 4) {
    if (n > bytes_.size() - at_) return false;
    value = 0;
    for (std::size_t i = n; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes_[at_ + i]);
    at_ += n;
    return true;
  }
  bool done() const { return at_ == bytes_.size(); }
  std::size_t left() const { return bytes_.size() - at_; }
  std::string_view rest(std::size_t n) const { return bytes_.substr(at_, n); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

std::size_t padded(std::uint32_t n) { return n + (n % 4 ? 4 - n % 4 : 0); }

// One value of a property of the type; false where libytnef would fail. A single-valued
// property of a variable-size type has a count of values before its size.
bool value(Cursor& in, std::uint32_t type, bool counted, bool subject) {
  switch (type) {
    case PT_BINARY: case PT_OBJECT: case PT_STRING8: case PT_UNICODE: {
      std::uint32_t size = 0;
      if (counted && !in.word(size)) return false;
      if (!in.word(size)) return false;
      if (size != 0 && (size > in.left() || size > max_value_bytes)) return false;
      if (size == 0 && subject) return false;
      if (type == PT_UNICODE && size > max_unicode_bytes) return false;
      return in.take(padded(size));
    }
    case PT_I2: case PT_BOOLEAN: case PT_LONG: case PT_R4: case PT_CURRENCY: case PT_APPTIME: case PT_ERROR:
      return in.take(4);
    case PT_DOUBLE: case PT_I8: case PT_SYSTIME: return in.take(8);
    case PT_CLSID: return in.take(16);
    default: return false;
  }
}

// Sent-for: pairs of a 16-bit length and a name, then of a length and an address.
bool sent_for(std::string_view data) {
  Cursor in(data);
  while (!in.done()) {
    std::uint32_t length = 0;
    if (!in.word(length, 2) || !in.take(length) || !in.word(length, 2) || !in.take(length)) return false;
  }
  return true;
}

struct SizeLimit {
  std::uint32_t id;
  std::size_t bytes;
};
// The largest attributes libytnef 2.0 takes (a larger one it calls corrupt): sender, subject,
// original class and attachment title 100 bytes, body 100,000, attachment icon 10,000.
constexpr SizeLimit size_limits[] = {{0x00008000, 100},    {0x00018004, 100},   {0x00070006, 100},
                                     {0x00018010, 100},    {0x0002800C, 100000}, {0x00068011, 10000}};

// The attributes libytnef reads without checking their size against what it reads, or refuses
// above a size.
bool attribute_fits(std::uint32_t id, std::string_view data) {
  for (const SizeLimit& limit : size_limits)
    if (id == limit.id && data.size() > limit.bytes) return false;
  if (id == versionAttribute) return data.size() == 4;
  if (id == recipientTableAttribute) return data.size() >= 4;
  if (id == sentForAttribute) return sent_for(data);
  for (std::uint32_t date : dateAttributes)
    if (id == date) return data.size() >= date_bytes;
  return true;
}

bool property_block(std::string_view block) {
  Cursor in(block);
  std::uint32_t count = 0;
  // libytnef 2.0 takes a block of no properties for a corrupt one.
  if (!in.word(count) || count == 0 || count > max_count) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t tag = 0;
    if (!in.word(tag)) return false;
    if ((tag >> 16) >= 0x8000) {
      std::uint32_t names = 0;
      if (!in.take(16) || !in.word(names)) return false;
      if (names == 0) {
        std::uint32_t id = 0;
        if (!in.word(id)) return false;
      }
      for (; names > 0; --names) {
        std::uint32_t length = 0;
        if (!in.word(length) || length > max_property_name_bytes || length > in.left()) return false;
        if (!in.take(padded(length))) return false;
      }
    }
    std::uint32_t type = tag & 0xFFFF, values = 1;
    const bool multiple = type & MV_FLAG;
    if (multiple) {
      type -= MV_FLAG;
      if (!in.word(values)) return false;
    }
    if (values == 0 || values > max_count) return false;
    bool subject = false;
    for (std::uint32_t id : subjectIds) subject = subject || (tag >> 16) == id;
    for (std::uint32_t v = 0; v < values; ++v)
      if (!value(in, type, !multiple, subject)) return false;
  }
  return in.done();
}

}  // namespace

int check(std::string_view stream) {
  Cursor in(stream);
  std::uint32_t sig = 0, key = 0;
  if (!in.word(sig)) return YTNEF_ERROR_READING_DATA;
  if (sig != signature) return YTNEF_NOT_TNEF_STREAM;
  if (!in.word(key, 2)) return YTNEF_NO_KEY;
  std::vector<std::uint32_t> seen, seen_in_attachment;
  auto repeated = [](std::vector<std::uint32_t>& ids, std::uint32_t id, const auto& watched) {
    if (std::find(std::begin(watched), std::end(watched), id) == std::end(watched)) return false;
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return true;
    ids.push_back(id);
    return false;
  };
  while (in.left() >= 9) {
    std::uint32_t level = 0, id = 0, size = 0;
    in.word(level, 1);
    in.word(id);
    in.word(size);
    if (size == 0 || size > in.left()) return YTNEF_ERROR_READING_DATA;
    const std::string_view data = in.rest(size);
    in.take(size);
    std::uint32_t checksum = 0, sum = 0;
    if (!in.word(checksum, 2)) return YTNEF_ERROR_READING_DATA;
    for (unsigned char c : data) sum += c;
    if ((sum & 0xFFFF) != checksum) return YTNEF_BAD_CHECKSUM;
    if ((id == msgPropsAttribute || id == attachmentAttribute) && !property_block(data)) return YTNEF_ERROR_IN_HANDLER;
    if (!attribute_fits(id, data)) return YTNEF_ERROR_IN_HANDLER;
    if (id == renderingAttribute) seen_in_attachment.clear();
    if (repeated(seen, id, onceAttributes) || repeated(seen_in_attachment, id, oncePerAttachmentAttributes))
      return YTNEF_ERROR_IN_HANDLER;
  }
  return 0;
}

}  // namespace LibytnefStreamCheck
