// A small object model over libical for calendar invitations. An iCalendar text is parsed by
// libical (its parser, through XbICParser; never libical's MIME reader) and its tree copied into
// plain objects that the rest of the program reads without touching libical: XbICComponent with
// XbICVCalendar (kind VCALENDAR) and XbICVEvent (kind VEVENT), holding XbICProperty values.
// The objects build back into a libical tree and into iCalendar text, copy deeply and compare.
//
// Nothing throws: what fails gives an absent (null) result, and the few error lines go to the
// system log through VLMFormatLog. A tree is used by one thread at a time.
#pragma once

#include "Formats/Calendar/XbICProperty.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct icalcomponent_impl icalcomponent;

class XbICVCalendar;
class XbICVEvent;

class XbICComponent {
 public:
  virtual ~XbICComponent() = default;

  std::int32_t kind = 0;         // libical component kind
  std::int32_t componentID = 0;  // the owner's; neither copied nor compared
  std::vector<std::shared_ptr<XbICProperty>> properties;
  std::vector<std::shared_ptr<XbICComponent>> subcomponents;

  // The deepest nesting read: a calendar with its events, their alarms and the like takes a few
  // levels, so a text or tree with more than this many components inside one another is refused
  // as a whole (null, "Error: Calendar nested deeper than 16 components" logged) before anything
  // walks it recursively. libical's XROOT container does not count.
  static constexpr std::size_t nesting_limit = 16;

  // A wrapper tree of the libical tree (the right class at every level); the libical tree stays
  // the caller's and unchanged. Null for a tree nested past nesting_limit.
  static std::shared_ptr<XbICComponent> componentWithIcalComponent(icalcomponent* component);
  // The wrapper tree of an iCalendar text, or null when libical parses nothing or the text nests
  // past nesting_limit (XbICParser stops reading it there).
  static std::shared_ptr<XbICComponent> componentWithString(std::string_view text);
  // An empty wrapper of the class for the component's kind, with `kind` set.
  static std::shared_ptr<XbICComponent> componentFactory(icalcomponent* component);

  std::vector<std::shared_ptr<XbICProperty>> propertiesOfKind(std::int32_t property_kind) const;
  std::shared_ptr<XbICProperty> firstPropertyOfKind(std::int32_t property_kind) const;
  std::vector<std::shared_ptr<XbICComponent>> componentsOfKind(std::int32_t component_kind) const;
  std::shared_ptr<XbICComponent> firstComponentOfKind(std::int32_t component_kind) const;

  // A new libical tree equal in content; the caller frees it (icalcomponent_free).
  icalcomponent* icalBuildComponent() const;
  // The iCalendar text of the tree as libical writes it; for libical's XROOT (the container of a
  // text with several top-level components) the texts of its components one after another.
  std::string stringSerializeComponent() const;

  virtual std::string description() const;
  std::shared_ptr<XbICComponent> copy() const;
  // Same kind, and equal properties and subcomponents at the same places.
  bool isEqual(const XbICComponent& other) const;

 protected:
  virtual std::shared_ptr<XbICComponent> make_empty() const { return std::make_shared<XbICComponent>(); }
  virtual const char* class_name() const { return "XbICComponent"; }
  // The text value of the first property of a kind.
  std::optional<std::string> first_text(std::int32_t property_kind) const;
};

class XbICVCalendar : public XbICComponent {
 public:
  // A calendar: the path's file read (XbICFile, with its size limit) and checked
  // (vCalendarfromCompnent), or null.
  static std::shared_ptr<XbICVCalendar> vCalendarFromFile(const std::string& path,
                                                          std::uint64_t size_limit = std::numeric_limits<std::uint64_t>::max());
  static std::shared_ptr<XbICVCalendar> vCalendarFromString(std::string_view text);
  // The component itself when it is a VCALENDAR (or the first VCALENDAR of an XROOT) with exactly
  // one VERSION "2.0"; else null, logged.
  static std::shared_ptr<XbICVCalendar> vCalendarfromCompnent(const std::shared_ptr<XbICComponent>& component);

  std::optional<std::string> method() const;
  // Changes METHOD only where the calendar has one.
  void setMethod(const std::string& method);
  std::optional<std::string> calScale() const;
  void setCalScale(const std::string& value);
  std::optional<std::string> status() const;
  void setStatus(const std::string& value);
  std::optional<std::string> prodId() const;
  void setProdId(const std::string& value);
  // VERSION when there is exactly one; else none, and "Error: Version Error" is logged.
  std::optional<std::string> version() const;

  std::shared_ptr<XbICVEvent> firstEvent() const;

 protected:
  std::shared_ptr<XbICComponent> make_empty() const override { return std::make_shared<XbICVCalendar>(); }
  const char* class_name() const override { return "XbICVCalendar"; }

 private:
  // Adds a property of that kind when there is none, then sets its value.
  void set_text(std::int32_t property_kind, std::int32_t value_kind, const std::string& value);
};

// An answer to an invitation: 0 accepted, 1 declined, 2 tentative; -1 none.
using XbICInviteResponse = std::int64_t;

class XbICVEvent : public XbICComponent {
 public:
  std::optional<XbICTime> dateStart() const;
  std::optional<XbICTime> dateEnd() const;
  std::optional<XbICTime> dateStamp() const;
  std::optional<XbICTime> dateCreated() const;
  std::optional<XbICTime> dateLastModified() const;
  std::vector<std::int32_t> sequences() const;
  std::optional<std::string> UID() const;
  std::optional<std::string> location() const;
  std::optional<std::string> summary() const;
  std::optional<std::string> status() const;
  // The DESCRIPTION text ("" when there is none).
  std::string description() const override;
  std::shared_ptr<XbICPerson> organizer() const;
  std::vector<std::shared_ptr<XbICPerson>> attendees() const;

  // The calendar address of a mail: unchanged when it starts with "mailto" in any letter case,
  // else "mailto:" in front.
  static std::string stringFixUpEmail(const std::string& mail);
  static std::string stringInviteResponse(XbICInviteResponse response);
  static XbICInviteResponse responseInviteFromString(const std::optional<std::string>& word);

  // Every attendee whose address matches the mail's in any letter case gets PARTSTAT of the
  // answer and loses RSVP; nothing else changes.
  void updateAttendeeWithEmail(const std::string& mail, XbICInviteResponse response);
  // The answer of the first attendee whose address is the mail's exactly as written, or -1.
  XbICInviteResponse lookupAttendeeStatusForEmail(const std::string& mail) const;

 protected:
  std::shared_ptr<XbICComponent> make_empty() const override { return std::make_shared<XbICVEvent>(); }
  const char* class_name() const override { return "XbICVEvent"; }

 private:
  std::optional<XbICTime> first_time(std::int32_t property_kind) const;
};
