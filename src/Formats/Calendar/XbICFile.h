// A calendar file: read into a wrapper tree, written from one in a single atomic step.
#pragma once

#include "Formats/Calendar/XbICComponent.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

class XbICFile {
 public:
  static std::shared_ptr<XbICFile> fileWithPathname(const std::string& path);
  explicit XbICFile(std::string path);

  static constexpr std::uint64_t no_size_limit = std::numeric_limits<std::uint64_t>::max();

  std::string pathname;
  // The root read last (null at first).
  std::shared_ptr<XbICComponent> icsFileRoot;
  // The largest file read, in bytes. libical's parser takes memory that grows faster than the
  // text on some inputs (gigabytes for a few hundred kilobytes), so a caller reading files from
  // mail sets a limit; a larger file is not read ("Error: Calendar file of <n> bytes is over the
  // limit of <limit> bytes" logged) and counts as a failed read.
  std::uint64_t size_limit = no_size_limit;

  // Reads the whole file as UTF-8 and parses it; a failed read keeps the previous root. Answers
  // `icsFileRoot` in either case.
  std::shared_ptr<XbICComponent> read();
  // Writes the component's iCalendar text in place of the file (written aside, then moved);
  // false, logged as "Error: <reason>", on failure.
  bool writeVCalendar(const XbICComponent& component);

  std::string description() const;
  std::shared_ptr<XbICFile> copy() const;
};
