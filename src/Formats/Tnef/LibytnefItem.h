// What a TNEF stream holds, item by item: a file attachment (LibytnefFileItem) or an appointment,
// task or contact written out as iCalendar or vCard text (LibytnefNestedItem). An item points
// into the structures of the LibytnefHelper that made it and is valid only while that lives; a
// caller that keeps an item's data copies it.
#pragma once

#include "Formats/Tnef/LibytnefApi.h"

#include <cstdint>
#include <string>

class LibytnefItem {
 public:
  virtual ~LibytnefItem() = default;
  virtual std::string fileName() const = 0;
  virtual std::uint64_t fileSize() const = 0;
  // "1022 bytes", "1.0 KB", "1.0 MB", "1.0 GB".
  virtual std::string fileSizeAsString() const = 0;
  // The file's bytes.
  virtual std::string fileData() const = 0;

  // The size text of n bytes.
  static std::string sizeText(std::uint64_t n);
};

class LibytnefFileItem : public LibytnefItem {
 public:
  LibytnefFileItem(Attachment* attachment, std::string fileName, std::int32_t size);

  std::string fileName() const override { return name; }
  std::uint64_t fileSize() const override;
  std::string fileSizeAsString() const override { return sizeText(numBytes > 0 ? std::uint64_t(numBytes) : 0); }
  std::string fileData() const override;

  std::int32_t numBytes;
  std::string name;
  Attachment* attachment;  // borrowed: inside the reader's structure
};

// A nested item: its text is written once, when the item is made.
class LibytnefNestedItem : public LibytnefItem {
 public:
  std::string fileName() const override;
  // The text's length in UTF-16 units.
  std::uint64_t fileSize() const override { return length_; }
  std::string fileSizeAsString() const override { return sizeText(length_); }
  std::string fileData() const override { return dataString; }

  TNEFStruct* nestedMessage;  // borrowed: an embedded message or the reader's own structure
  std::string dataString;     // UTF-8

 protected:
  LibytnefNestedItem(TNEFStruct* message, std::string text, const char* extension);

 private:
  const char* extension_;
  std::uint64_t length_;
};

class LibytnefNestedAppointmentItem : public LibytnefNestedItem {
 public:
  explicit LibytnefNestedAppointmentItem(TNEFStruct* message);
};

class LibytnefNestedTaskItem : public LibytnefNestedItem {
 public:
  explicit LibytnefNestedTaskItem(TNEFStruct* message);
};

class LibytnefNestedContactItem : public LibytnefNestedItem {
 public:
  explicit LibytnefNestedContactItem(TNEFStruct* message);
};
