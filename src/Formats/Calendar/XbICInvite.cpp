/*
 * Both functions work on the first VEVENT only; a calendar without one still gives an answer
 * calendar, but no recorded response.
 */
#include "Formats/Calendar/XbICInvite.h"

std::shared_ptr<XbICVCalendar> XbICInvite::inviteResponseFromCalendar(const XbICVCalendar& calendar,
                                                                      const std::string& mail,
                                                                      XbICInviteResponse response) {
  // The cast holds because copy() makes an object of the same class as its source.
  auto answer = std::static_pointer_cast<XbICVCalendar>(calendar.copy());
  answer->setMethod("REPLY");
  if (const auto event = answer->firstEvent()) event->updateAttendeeWithEmail(mail, response);
  return answer;
}

XbICInviteResponse XbICInvite::responseForCalendar(const XbICVCalendar& calendar, const std::string& mail) {
  const auto event = calendar.firstEvent();
  return event ? event->lookupAttendeeStatusForEmail(mail) : -1;
}
