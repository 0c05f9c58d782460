/*
 * Turns libical trees into wrapper trees and back. Text goes through XbICParser, the resulting
 * libical tree is wrapped level by level and then freed, while building and serializing walk the
 * wrappers the other way and make a fresh libical tree. Nesting is checked twice, once by the
 * parser while it reads and once while wrapping, because componentWithIcalComponent also accepts
 * trees that never passed the parser. Copying, comparing and building recurse through the
 * subcomponents, and the lookups by kind search one level only.
 */
#include "Formats/Calendar/XbICComponent.h"

#include "Formats/Calendar/XbICParser.h"
#include "Formats/Calendar/XbICZoneDirectory.h"
#include "Formats/SystemLog/VLMFormatLog.h"

#include <libical/ical.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};

// Keeps the list's order and shares the elements instead of copying them, so a change made through
// the result shows in the tree. Elements are dereferenced unchecked, so the lists must hold no
// null.
template <typename T>
std::vector<std::shared_ptr<T>> of_kind(const std::vector<std::shared_ptr<T>>& list, std::int32_t kind) {
  std::vector<std::shared_ptr<T>> result;
  for (const auto& element : list)
    if (element->kind == kind) result.push_back(element);
  return result;
}

template <typename T>
std::shared_ptr<T> first_of_kind(const std::vector<std::shared_ptr<T>>& list, std::int32_t kind) {
  for (const auto& element : list)
    if (element->kind == kind) return element;
  return nullptr;
}

void log_too_deep() {
  VLMFormatLog::error("Error: Calendar nested deeper than " + std::to_string(XbICComponent::nesting_limit) + " components");
}

// The wrapper of a component at `depth` (the first level below libical's XROOT is 1) and of its
// children; null, with `too_deep` set, once a level passes the limit, so that the recursion ends
// there.
std::shared_ptr<XbICComponent> wrap(icalcomponent* component, std::size_t depth, bool& too_deep) {
  // With the limit at 16, a component at depth 16 is still wrapped and one at depth 17 sets the
  // flag, before its own children are looked at.
  if (depth > XbICComponent::nesting_limit) {
    too_deep = true;
    return nullptr;
  }
  std::shared_ptr<XbICComponent> result = XbICComponent::componentFactory(component);
  // The lists are taken first and wrapped after: libical walks a component's children with one
  // iterator per component, and reading a time may walk the calendar's VTIMEZONEs with it.
  std::vector<icalproperty*> properties;
  for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); property;
       property = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY))
    properties.push_back(property);
  std::vector<icalcomponent*> children;
  for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
       child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
    children.push_back(child);
  for (icalproperty* property : properties) result->properties.push_back(XbICProperty::propertyWithIcalProperty(property));
  for (icalcomponent* child : children) {
    result->subcomponents.push_back(wrap(child, depth + 1, too_deep));
    // The null just appended never gets out: each level returns null in turn, which drops the
    // partly filled wrappers all the way up.
    if (too_deep) return nullptr;
  }
  return result;
}

}  // namespace

std::shared_ptr<XbICComponent> XbICComponent::componentFactory(icalcomponent* component) {
  XbICZoneDirectory::sharedZoneDirectory();
  std::shared_ptr<XbICComponent> result;
  switch (icalcomponent_isa(component)) {
    case ICAL_VCALENDAR_COMPONENT: result = std::make_shared<XbICVCalendar>(); break;
    case ICAL_VEVENT_COMPONENT: result = std::make_shared<XbICVEvent>(); break;
    default: result = std::make_shared<XbICComponent>(); break;
  }
  // Stored for the plain XbICComponent too, whose class does not tell the kind; icalBuildComponent
  // needs it to create the same kind again.
  result->kind = icalcomponent_isa(component);
  return result;
}

std::shared_ptr<XbICComponent> XbICComponent::componentWithIcalComponent(icalcomponent* component) {
  if (!component) return nullptr;
  bool too_deep = false;
  // An XROOT starts at 0 so that its calendars count as level 1, the same as a calendar passed in
  // directly. A VCALENDAR holding a VEVENT with a VALARM therefore reaches depth 3 either way.
  std::shared_ptr<XbICComponent> result = wrap(component, icalcomponent_isa(component) == ICAL_XROOT_COMPONENT ? 0 : 1, too_deep);
  if (too_deep) {
    log_too_deep();
    return nullptr;
  }
  return result;
}

std::shared_ptr<XbICComponent> XbICComponent::componentWithString(std::string_view text) {
  XbICZoneDirectory::sharedZoneDirectory();
  const XbICParser::Result parsed = XbICParser::parse(text, nesting_limit);
  if (parsed.too_deep) {
    log_too_deep();
    return nullptr;
  }
  // Owns the parser's tree from here on, so it is freed on every return below; the wrappers must
  // not depend on it afterwards.
  std::unique_ptr<icalcomponent, ComponentFree> root(parsed.root);
  if (!root) return nullptr;
  return componentWithIcalComponent(root.get());
}

std::vector<std::shared_ptr<XbICProperty>> XbICComponent::propertiesOfKind(std::int32_t property_kind) const {
  return of_kind(properties, property_kind);
}

std::shared_ptr<XbICProperty> XbICComponent::firstPropertyOfKind(std::int32_t property_kind) const {
  return first_of_kind(properties, property_kind);
}

std::vector<std::shared_ptr<XbICComponent>> XbICComponent::componentsOfKind(std::int32_t component_kind) const {
  return of_kind(subcomponents, component_kind);
}

std::shared_ptr<XbICComponent> XbICComponent::firstComponentOfKind(std::int32_t component_kind) const {
  return first_of_kind(subcomponents, component_kind);
}

icalcomponent* XbICComponent::icalBuildComponent() const {
  XbICZoneDirectory::sharedZoneDirectory();
  icalcomponent* component = icalcomponent_new(static_cast<icalcomponent_kind>(kind));
  if (!component) return nullptr;
  // A property that cannot be built is left out and the rest still go in. Once added, it belongs
  // to the component, so freeing the top one frees everything below.
  for (const auto& property : properties)
    if (icalproperty* built = property->icalBuildProperty()) icalcomponent_add_property(component, built);
  for (const auto& child : subcomponents)
    if (icalcomponent* built = child->icalBuildComponent()) icalcomponent_add_component(component, built);
  return component;
}

std::string XbICComponent::stringSerializeComponent() const {
  // libical's container of several top-level components is no iCalendar component: its text is
  // theirs, one after the other (libical would write BEGIN:XROOT, which reads back as one X-).
  if (kind == ICAL_XROOT_COMPONENT) {
    std::string text;
    for (const auto& child : subcomponents) text += child->stringSerializeComponent();
    return text;
  }
  std::unique_ptr<icalcomponent, ComponentFree> built(icalBuildComponent());
  if (!built) return std::string();
  // The `_r` form hands over a buffer that the caller owns, so the text is copied into the string
  // and the buffer released here. Freeing null does nothing.
  char* text = icalcomponent_as_ical_string_r(built.get());
  std::string result = text ? std::string(text) : std::string();
  std::free(text);
  return result;
}

std::string XbICComponent::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return std::string("<") + class_name() + ": " + address + "> Key: " + std::to_string(kind);
}

std::shared_ptr<XbICComponent> XbICComponent::copy() const {
  // make_empty is virtual, so a copied XbICVEvent is an XbICVEvent again at whatever level it
  // sits. Callers that cast the copy back to its class, as XbICInvite does, rely on this.
  std::shared_ptr<XbICComponent> result = make_empty();
  result->kind = kind;
  result->properties.reserve(properties.size());
  for (const auto& property : properties) result->properties.push_back(property->copy());
  result->subcomponents.reserve(subcomponents.size());
  for (const auto& child : subcomponents) result->subcomponents.push_back(child->copy());
  return result;
}

bool XbICComponent::isEqual(const XbICComponent& other) const {
  // The sizes must match before the loops run, since both index `other` with this object's counts.
  // Comparison goes by position: the same two properties in swapped order make the components
  // unequal.
  if (kind != other.kind || properties.size() != other.properties.size() ||
      subcomponents.size() != other.subcomponents.size())
    return false;
  for (std::size_t i = 0; i < properties.size(); ++i)
    if (!properties[i]->isEqual(*other.properties[i])) return false;
  for (std::size_t i = 0; i < subcomponents.size(); ++i)
    if (!subcomponents[i]->isEqual(*other.subcomponents[i])) return false;
  return true;
}

std::optional<std::string> XbICComponent::first_text(std::int32_t property_kind) const {
  const std::shared_ptr<XbICProperty> property = firstPropertyOfKind(property_kind);
  if (!property) return std::nullopt;
  // The value can hold other types than text; such a value gives none instead of being converted,
  // and later properties of the same kind are not tried.
  if (const std::string* text = std::get_if<std::string>(&property->value)) return *text;
  return std::nullopt;
}
