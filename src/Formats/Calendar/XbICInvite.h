// Answers to a calendar invitation as iCalendar: the answer calendar for a mail, and the answer a
// calendar records for it.
#pragma once

#include "Formats/Calendar/XbICComponent.h"

class XbICInvite {
 public:
  // A deep copy with METHOD set to "REPLY" (where it has one) and, on its first VEVENT, the
  // mail's attendees given the answer. The invitation itself is unchanged.
  static std::shared_ptr<XbICVCalendar> inviteResponseFromCalendar(const XbICVCalendar& calendar, const std::string& mail,
                                                                   XbICInviteResponse response);
  // The answer of the mail's attendee on the first VEVENT, or -1.
  static XbICInviteResponse responseForCalendar(const XbICVCalendar& calendar, const std::string& mail);
};
