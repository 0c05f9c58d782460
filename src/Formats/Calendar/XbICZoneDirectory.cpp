#include "Formats/Calendar/XbICZoneDirectory.h"

#include <libical/ical.h>

XbICZoneDirectory::XbICZoneDirectory() { icalerror_set_errors_are_fatal(0); }

XbICZoneDirectory& XbICZoneDirectory::sharedZoneDirectory() {
  static XbICZoneDirectory directory;  // one-time initialisation, safe against concurrent first calls
  return directory;
}
