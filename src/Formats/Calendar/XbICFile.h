// A calendar file: read into a wrapper tree, written from one in a single atomic step.
#pragma once

#include "Formats/Calendar/XbICComponent.h"

#include <memory>
#include <string>

class XbICFile {
 public:
  static std::shared_ptr<XbICFile> fileWithPathname(const std::string& path);
  explicit XbICFile(std::string path);

  std::string pathname;
  // The root read last (null at first).
  std::shared_ptr<XbICComponent> icsFileRoot;

  // Reads the whole file as UTF-8 and parses it; a failed read keeps the previous root. Answers
  // `icsFileRoot` in either case.
  std::shared_ptr<XbICComponent> read();
  // Writes the component's iCalendar text in place of the file (written aside, then moved);
  // false, logged as "Error: <reason>", on failure.
  bool writeVCalendar(const XbICComponent& component);

  std::string description() const;
  std::shared_ptr<XbICFile> copy() const;
};
