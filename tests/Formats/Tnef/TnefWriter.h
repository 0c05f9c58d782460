// A small TNEF stream writer for the tests: the signature and key, attributes with their
// checksums, MAPI property blocks (standard and named properties, embedded messages) and file
// attachments, enough to make the meeting requests, tasks and contacts the corpus lacks.
//
//   nova::test::TnefProperties props;
//   props.named(0x0003, 0x0102, std::string("\x01\x02\x03\x04", 4));
//   const std::string stream = nova::test::TnefWriter().messageClass("IPM.Appointment").properties(props).bytes();
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nova::test {

inline void put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

inline void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// UTF-16LE of ASCII or Latin-1 text given as UTF-8 (the tests' Unicode names stay in the BMP).
inline std::string utf16le(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t code = c;
    std::size_t length = 1;
    if (c >= 0xE0) {
      code = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
      length = 3;
    } else if (c >= 0xC0) {
      code = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
      length = 2;
    }
    put16(out, code);
    i += length;
  }
  return out;
}

// A MAPI property block (the value of msgPropsAttribute or attachmentAttribute).
class TnefProperties {
 public:
  static constexpr std::uint32_t i2 = 0x0002, i4 = 0x0003, boolean = 0x000B, object = 0x000D, string8 = 0x001E,
                                 unicode = 0x001F, time = 0x0040, binary = 0x0102;

  // A standard property: its bytes as they stand (8-bit strings get their NUL here).
  TnefProperties& add(std::uint32_t id, std::uint32_t type, const std::string& value) {
    put32(body_, (id << 16) | type);
    value_(type, value);
    ++count_;
    return *this;
  }
  TnefProperties& string(std::uint32_t id, const std::string& text) { return add(id, string8, text + '\0'); }
  TnefProperties& wide(std::uint32_t id, const std::string& text) { return add(id, unicode, utf16le(text) + '\0' + '\0'); }

  // A named property with a numeric name (the local id given here is 0x8000 + its index).
  TnefProperties& named(std::uint32_t lid, std::uint32_t type, const std::string& value) {
    put32(body_, ((0x8000 + count_) << 16) | type);
    body_ += std::string(16, '\x11');  // the property set's GUID
    put32(body_, 0);                   // named by a number
    put32(body_, lid);
    value_(type, value);
    ++count_;
    return *this;
  }
  TnefProperties& namedString(std::uint32_t lid, const std::string& text) { return named(lid, string8, text + '\0'); }

  bool empty() const { return count_ == 0; }
  std::string bytes() const {
    std::string out;
    put32(out, count_);
    return out + body_;
  }

 private:
  void value_(std::uint32_t type, const std::string& value) {
    if (type == string8 || type == unicode || type == binary || type == object) {
      put32(body_, 1);
      put32(body_, static_cast<std::uint32_t>(value.size()));
      body_ += value;
      body_ += std::string((4 - value.size() % 4) % 4, '\0');
    } else {
      body_ += value;  // fixed sizes: 4 bytes (16-bit values padded), 8 for times
    }
  }

  std::uint32_t count_ = 0;
  std::string body_;
};

// Little-endian fixed values.
inline std::string int32_value(std::int32_t value) {
  std::string out;
  put32(out, static_cast<std::uint32_t>(value));
  return out;
}
inline std::string filetime(std::uint64_t ticks) {
  std::string out;
  put32(out, static_cast<std::uint32_t>(ticks));
  put32(out, static_cast<std::uint32_t>(ticks >> 32));
  return out;
}
// 2024-03-05 14:30:00 UTC as a FILETIME (100 ns ticks since 1601).
inline constexpr std::uint64_t march_5_2024_1430 = (1709649000ULL + 11644473600ULL) * 10000000ULL;

// RTF in the uncompressed ("MELA") form of PR_RTF_COMPRESSED.
inline std::string uncompressed_rtf(const std::string& rtf) {
  std::string out;
  put32(out, static_cast<std::uint32_t>(rtf.size() + 12));
  put32(out, static_cast<std::uint32_t>(rtf.size()));
  out += "MELA";
  put32(out, 0);
  return out + rtf;
}

class TnefWriter {
 public:
  static constexpr std::uint32_t subjectAttribute = 0x00018004, messageIdAttribute = 0x00018009, dateSentAttribute = 0x00038005,
                                 messageClassAttribute = 0x00078008, bodyAttribute = 0x0002800C, attachDataAttribute = 0x0006800F,
                                 attachTitleAttribute = 0x00018010, rendDataAttribute = 0x00069002, msgPropsAttribute = 0x00069003,
                                 attachmentAttribute = 0x00069005, tnefVersionAttribute = 0x00089006;

  TnefWriter() {
    put32(out_, 0x223E9F78);
    put16(out_, 0x0001);
    std::string version;
    put32(version, 0x00010000);
    attribute(1, tnefVersionAttribute, version);
  }

  TnefWriter& attribute(int level, std::uint32_t id, const std::string& data) {
    out_ += static_cast<char>(level);
    put32(out_, id);
    put32(out_, static_cast<std::uint32_t>(data.size()));
    out_ += data;
    std::uint32_t sum = 0;
    for (unsigned char c : data) sum += c;
    put16(out_, sum & 0xFFFF);
    return *this;
  }

  TnefWriter& messageClass(const std::string& name) { return attribute(1, messageClassAttribute, name + '\0'); }
  TnefWriter& subject(const std::string& text) { return attribute(1, subjectAttribute, text + '\0'); }
  TnefWriter& messageId(const std::string& text) { return attribute(1, messageIdAttribute, text + '\0'); }
  TnefWriter& body(const std::string& text) { return attribute(1, bodyAttribute, text + '\0'); }
  TnefWriter& dateSent(int year, int month, int day, int hour, int minute, int second) {
    std::string date;
    for (int field : {year, month, day, hour, minute, second, 0}) put16(date, static_cast<std::uint32_t>(field));
    return attribute(1, dateSentAttribute, date);
  }
  TnefWriter& properties(const TnefProperties& props) { return attribute(1, msgPropsAttribute, props.bytes()); }

  // An attachment: its rendering record (type 1, a file), then title, data and properties when given.
  TnefWriter& attachment(const std::string* title, const std::string* data, const TnefProperties* props) {
    std::string rendering;
    put16(rendering, 1);
    put32(rendering, 0xFFFFFFFF);
    put16(rendering, 0);
    put16(rendering, 0);
    put32(rendering, 0);
    attribute(2, rendDataAttribute, rendering);
    if (title) attribute(2, attachTitleAttribute, *title + '\0');
    if (data) attribute(2, attachDataAttribute, *data);
    if (props && !props->empty()) attribute(2, attachmentAttribute, props->bytes());
    return *this;
  }
  TnefWriter& file(const std::string& title, const std::string& data, const TnefProperties& props = {}) {
    return attachment(&title, &data, &props);
  }
  // An attachment holding a whole message (PR_ATTACH_DATA_OBJ: the IID, then the message's stream).
  TnefWriter& embedded(const TnefWriter& message) {
    TnefProperties props;
    props.add(0x3701, TnefProperties::object, std::string(16, '\x07') + message.bytes());
    return attachment(nullptr, nullptr, &props);
  }

  const std::string& bytes() const { return out_; }

 private:
  std::string out_;
};

}  // namespace nova::test
