// A TNEF stream (winmail.dat) read with libytnef: the message's sender, subject, sent date and
// body, and its items in the order found: file attachments (an empty file too), then the
// appointments, tasks and contacts embedded in attachments, then the message itself when it is
// one of those.
//
//   auto tnef = LibytnefHelper::initWithFile("winmail.dat");
//   if (tnef->parseResult() >= 0)
//     for (const auto& item : tnef->fileItems()) save(item->fileName(), item->fileData());
//
// The reader owns the parsed structures its items point into: keep it while the items are used.
#pragma once

#include "Formats/Tnef/LibytnefApi.h"
#include "Formats/Tnef/LibytnefItem.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LibytnefHelper {
 public:
  // Reads and parses the file; a file that cannot be read gives a negative parse result.
  static std::unique_ptr<LibytnefHelper> initWithFile(const std::filesystem::path& file);
  // Parses the bytes of a stream.
  static std::unique_ptr<LibytnefHelper> initWithData(std::string_view bytes);
  ~LibytnefHelper();
  LibytnefHelper(const LibytnefHelper&) = delete;
  LibytnefHelper& operator=(const LibytnefHelper&) = delete;

  // 0 for success, negative (libytnef's error) when the stream could not be read; every other
  // property is then empty.
  int parseResult() const { return parseResult_; }
  const std::optional<std::string>& from() const { return from_; }
  const std::optional<std::string>& subject() const { return subject_; }
  const std::optional<std::chrono::system_clock::time_point>& date() const { return date_; }
  // The plain text of the RTF body.
  const std::optional<std::string>& body() const { return body_; }
  // The HTML body (UTF-8), taken only when there is no RTF body.
  const std::optional<std::string>& bodyHTML() const { return bodyHTML_; }
  bool bodyIsHTML() const { return bodyIsHTML_; }
  const std::vector<std::unique_ptr<LibytnefItem>>& fileItems() const { return fileItems_; }

 private:
  LibytnefHelper();
  void parse(std::string_view bytes);
  void readMessage();
  void readBody();
  void readAttachments();
  void readEmbeddedMessages(Attachment& attachment);
  // Appends the item of a contact, task or appointment; false for any other class.
  bool appendNestedItem(TNEFStruct* message, std::string_view messageClass);

  TNEFStruct tnefStruct_;
  std::string bytes_;  // the stream without its empty attributes, which libytnef reads in place
  std::vector<std::size_t> emptyFiles_;  // the attachments whose data attribute was empty
  std::vector<std::unique_ptr<TNEFStruct>> embedded_;
  int parseResult_ = 0;
  std::optional<std::string> from_, subject_;
  std::optional<std::chrono::system_clock::time_point> date_;
  std::optional<std::string> body_, bodyHTML_;
  bool bodyIsHTML_ = false;
  std::vector<std::unique_ptr<LibytnefItem>> fileItems_;
};
