// One iCalendar property as plain data: its libical property kind, the libical kind of its value,
// the value converted to a plain value (XbICValue.h) and its parameters as texts. Read from a
// libical property when a calendar is read; built back into one when the tree is serialised.
// XbICPerson is the property that names a person (ATTENDEE, ORGANIZER, OWNER).
//
// Nothing here throws: what cannot be converted is logged (VLMFormatLog) and travels on as the
// nearest plain form.
#pragma once

#include "Formats/Calendar/XbICValue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

typedef struct icalproperty_impl icalproperty;
typedef struct icalvalue_impl icalvalue;

class XbICProperty {
 public:
  using Parameters = std::map<std::string, std::string>;

  virtual ~XbICProperty() = default;

  std::int32_t kind = 0;       // libical property kind
  std::int32_t valueKind = 0;  // libical value kind (NO for a property without value)
  XbICValue value;             // absent (monostate) when there is none
  Parameters parameters;       // name -> value as libical writes it (quotes kept)
  // The property name of an X- property, which its kind alone does not say.
  std::optional<std::string> xName;

  // A new XbICProperty or XbICPerson with every field read from the libical property. A property
  // libical made from a line it could not parse (X-LIC-ERROR) is logged and kept like any other.
  static std::shared_ptr<XbICProperty> propertyWithIcalProperty(icalproperty* property);
  // An empty object of the class for the property's kind.
  static std::shared_ptr<XbICProperty> propertyFactory(icalproperty* property);
  static Parameters parametersWithIcalProperty(icalproperty* property);

  // A new libical property equal in content (the caller or the component it is added to owns it).
  icalproperty* icalBuildProperty() const;
  // A new libical value for `value`, or none for an absent value.
  icalvalue* icalBuildValue() const;

  std::string description() const;
  std::shared_ptr<XbICProperty> copy() const;
  // Same kinds, equal values (points in time by instant) and equal parameters.
  bool isEqual(const XbICProperty& other) const;

 protected:
  virtual std::shared_ptr<XbICProperty> make_empty() const { return std::make_shared<XbICProperty>(); }
  virtual const char* class_name() const { return "XbICProperty"; }
};

class XbICPerson : public XbICProperty {
 public:
  // The calendar address ("mailto:" and a mail).
  std::optional<std::string> emailAddress() const;
  // The "CN" parameter.
  std::optional<std::string> name() const;
  // True when the "RSVP" parameter is "TRUE" or "1".
  bool RSVP() const;

 protected:
  std::shared_ptr<XbICProperty> make_empty() const override { return std::make_shared<XbICPerson>(); }
  const char* class_name() const override { return "XbICPerson"; }
};
