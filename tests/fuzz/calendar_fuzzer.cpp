// libFuzzer target of the iCalendar model: every input is read as a calendar, built back into a
// libical tree, serialised and read again, copied and compared with its copy, and answered for
// its first attendee. A crash, a sanitizer report, a leak or a copy that differs is a finding.
//
// Inputs are cut at 64 KiB, too short to nest deep enough to exhaust the stack, so the start of
// every run also reads calendars 50,001 components deep (1 to 2 MB each, made here rather than
// kept as seeds), which must be refused.
#include "Formats/Calendar/XbICComponent.h"
#include "Formats/Calendar/XbICInvite.h"
#include "Formats/SystemLog/VLMFormatLog.h"

#include <libical/ical.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void read_calendar(std::string_view text) {
  const std::shared_ptr<XbICVCalendar> calendar = XbICVCalendar::vCalendarFromString(text);
  if (!calendar) return;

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
}

// A calendar with `levels` components inside one another below it, opened by `begin` and closed
// by `end`.
std::string nested_calendar(std::size_t levels, std::string_view begin, std::string_view end) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
  for (std::size_t i = 0; i < levels; ++i) text += begin;
  for (std::size_t i = 0; i < levels; ++i) text += end;
  return text + "END:VCALENDAR\r\n";
}

}  // namespace

// The run's memory limit (-rss_limit_mb=512 in ./run test) is to catch inputs that take much
// memory; AddressSanitizer's quarantine of freed blocks (256 MB by default) would fill most of it
// on its own.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=64"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Broken input is expected: its error lines go nowhere instead of filling the system log.
  VLMFormatLog::redirect([](std::string_view) {});
  const std::string deep[] = {
      nested_calendar(50'000, "BEGIN:X-N\r\n", "END:X-N\r\n"),
      // Folded ENDs end nothing: every component stays open until the plain ENDs at the end.
      nested_calendar(50'000, "BEGIN:X-N\r\n END:X-N\r\n", "END:X-N\r\n"),
  };
  for (const std::string& text : deep) {
    if (XbICComponent::componentWithString(text)) {
      std::fprintf(stderr, "a calendar 50,001 components deep was read\n");
      std::abort();
    }
    read_calendar(text);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  read_calendar(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
