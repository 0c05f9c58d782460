// libFuzzer target of the iCalendar model: every input is read as a calendar, built back into a
// libical tree, serialised and read again, copied and compared with its copy, and answered for
// its first attendee. A crash, a sanitizer report, a leak or a copy that differs is a finding.
#include "Formats/Calendar/XbICComponent.h"
#include "Formats/Calendar/XbICInvite.h"
#include "Formats/SystemLog/VLMFormatLog.h"

#include <libical/ical.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Broken input is expected: its error lines go nowhere instead of filling the system log.
  static const bool quiet = (VLMFormatLog::redirect([](std::string_view) {}), true);
  (void)quiet;

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::shared_ptr<XbICVCalendar> calendar = XbICVCalendar::vCalendarFromString(text);
  if (!calendar) return 0;

  icalcomponent_free(calendar->icalBuildComponent());
  const std::string serialised = calendar->stringSerializeComponent();
  const std::shared_ptr<XbICComponent> copy = calendar->copy();
  if (!copy->isEqual(*calendar)) {
    std::fprintf(stderr, "a copy of the calendar differs from it\n");
    std::abort();
  }
  if (const auto again = XbICComponent::componentWithString(serialised)) (void)again->stringSerializeComponent();

  if (const auto event = calendar->firstEvent()) {
    const auto attendees = event->attendees();
    if (!attendees.empty())
      if (const auto address = attendees.front()->emailAddress()) {
        const auto answer = XbICInvite::inviteResponseFromCalendar(*calendar, *address, 0);
        (void)XbICInvite::responseForCalendar(*answer, *address);
        (void)answer->stringSerializeComponent();
      }
  }
  return 0;
}
