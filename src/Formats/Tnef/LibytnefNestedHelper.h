// Outlook items nested in a TNEF stream as text other programs open: an appointment or meeting
// request as an iCalendar calendar with one VEVENT, a task as one with a VTODO, a contact as a
// vCard 2.1. The writers only read the parsed item; a property that is missing leaves its line
// out, and every line ends in a single line feed.
//
//   const std::string ics = LibytnefNestedHelper::SaveVCalendar(tnef);
#pragma once

#include "Formats/Tnef/LibytnefApi.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class LibytnefNestedHelper {
 public:
  static std::string SaveVCalendar(TNEFStruct& tnef);
  static std::string SaveVTask(TNEFStruct& tnef);
  static std::string SaveVCard(TNEFStruct& tnef);

  // The RRULE line (with its line feed) of a recurrence pattern; absent below 31 bytes.
  static std::optional<std::string> PrintRrule(const unsigned char* bytes, std::size_t size, TNEFStruct& tnef);

  // The 8-bit form of the property (Windows-1252, up to its first NUL), else its Unicode form;
  // absent when there is neither or the bytes do not decode.
  static std::optional<std::string> stringFromMapiProp(MAPIProps& props, unsigned int propid);
  // The same among the named properties only.
  static std::optional<std::string> stringFromMapiUserProp(MAPIProps& props, unsigned int propid);

  // iCalendar escaping: backslash, line feed, carriage return, ";" and ",".
  static std::string escapeString(std::string_view text);
  // The bytes up to the first NUL as Windows-1252 text; absent when they do not decode.
  static std::optional<std::string> variableLengthToString(const unsigned char* bytes, std::size_t size);

  // The quoted form: line feeds as "=0A", carriage returns dropped.
  static void appendQuoted(std::string& out, std::string_view text);
  // The same over the bytes of a NUL-terminated value, read as Windows-1252 (the last byte, the
  // terminator, is left out).
  static void appendQuoted(std::string& out, const unsigned char* bytes, std::size_t size);

  // Appends `format` with its "%s" filled by the text of the property, when it has one.
  static void appendStringProperty(std::string& out, TNEFStruct& tnef, unsigned int propid, std::string_view format);
  static void appendUserStringProperty(std::string& out, TNEFStruct& tnef, unsigned int propid, std::string_view format);
  // Appends `format` filled with the value of (propid, proptype), a standard or a named
  // property, when it holds more than a single NUL byte.
  static void appendProperty(std::string& out, TNEFStruct& tnef, unsigned int proptype, unsigned int propid,
                             std::string_view format);
  static void appendUserProperty(std::string& out, TNEFStruct& tnef, unsigned int proptype, unsigned int propid,
                                 std::string_view format);

  // The top-level text of an RTF stream, escaped as iCalendar text, ending in a line feed.
  static std::string PrintRTF(const unsigned char* bytes, std::size_t size);
};
