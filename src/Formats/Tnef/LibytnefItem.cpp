/*
 * Gives file attachments and nested Outlook items one interface of name, size and bytes. A file
 * item reads its bytes from the borrowed attachment at each call, while a nested item has
 * LibytnefNestedHelper write its text in the constructor and answers from that copy. Only its name
 * still comes from the message.
 */
#include "Formats/Tnef/LibytnefItem.h"

#include "Formats/Tnef/LibytnefNestedHelper.h"
#include "Formats/Tnef/LibytnefProperties.h"

#include <glib.h>

namespace {

// Characters from U+10000 up take a surrogate pair, so "a" followed by an emoji counts 3. The text
// must be valid UTF-8, and counting stops at a NUL.
std::uint64_t utf16_length(const std::string& text) {
  std::uint64_t length = 0;
  for (const char* at = text.c_str(); *at; at = g_utf8_next_char(at))
    length += g_utf8_get_char(at) >= 0x10000 ? 2 : 1;
  return length;
}

// g_ascii_formatd writes a point as the decimal separator in every locale.
std::string one_decimal(float value, const char* unit) {
  char number[G_ASCII_DTOSTR_BUF_SIZE];
  g_ascii_formatd(number, sizeof number, "%1.1f", static_cast<double>(value));
  return std::string(number) + " " + unit;
}

}  // namespace

// Each unit gives way just before 1024, so no text reads "1023.0 KB": 1023 bytes are "1.0 KB" and
// 1047552 bytes, exactly 1023 KB, are "1.0 MB".
std::string LibytnefItem::sizeText(std::uint64_t n) {
  if (n <= 1022) return std::to_string(n) + " bytes";
  float v = static_cast<float>(n) / 1024.0f;
  if (v < 1023.0f) return one_decimal(v, "KB");
  v /= 1024.0f;
  if (v < 1023.0f) return one_decimal(v, "MB");
  return one_decimal(v / 1024.0f, "GB");
}

LibytnefFileItem::LibytnefFileItem(Attachment* attachment, std::string fileName, std::int32_t size)
    : numBytes(size), name(std::move(fileName)), attachment(attachment) {}

std::uint64_t LibytnefFileItem::fileSize() const { return LibytnefProperties::bytes(attachment->FileData).size(); }

std::string LibytnefFileItem::fileData() const { return std::string(LibytnefProperties::bytes(attachment->FileData)); }

// length_ is counted from dataString, not from the moved-from parameter, and relies on dataString
// being declared before it.
LibytnefNestedItem::LibytnefNestedItem(TNEFStruct* message, std::string text, const char* extension)
    : nestedMessage(message), dataString(std::move(text)), extension_(extension), length_(utf16_length(dataString)) {}

std::string LibytnefNestedItem::fileName() const {
  std::optional<std::string> subject;
  if (nestedMessage->subject.size >= 1)
    subject = LibytnefNestedHelper::variableLengthToString(nestedMessage->subject.data,
                                                           static_cast<std::size_t>(nestedMessage->subject.size));
  // "Untitled" stands in when there is no subject or it does not decode.
  return subject.value_or("Untitled") + extension_;
}

LibytnefNestedAppointmentItem::LibytnefNestedAppointmentItem(TNEFStruct* message)
    : LibytnefNestedItem(message, LibytnefNestedHelper::SaveVCalendar(*message), ".ics") {}

LibytnefNestedTaskItem::LibytnefNestedTaskItem(TNEFStruct* message)
    : LibytnefNestedItem(message, LibytnefNestedHelper::SaveVTask(*message), ".ics") {}

LibytnefNestedContactItem::LibytnefNestedContactItem(TNEFStruct* message)
    : LibytnefNestedItem(message, LibytnefNestedHelper::SaveVCard(*message), ".vcf") {}
