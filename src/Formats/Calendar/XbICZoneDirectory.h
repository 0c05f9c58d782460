// The process-wide set-up of libical, made once before the first calendar is parsed. Debian's
// libical reads the system's zone data (/usr/share/zoneinfo) itself, so no zone folder ships
// with the application; the set-up turns libical's fatal errors off, so that a bad value is an
// error code and never ends the process.
#pragma once

class XbICZoneDirectory {
 public:
  static XbICZoneDirectory& sharedZoneDirectory();

 private:
  XbICZoneDirectory();
};
