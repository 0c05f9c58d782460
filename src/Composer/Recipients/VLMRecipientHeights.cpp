/*
 * Works out row heights and keeps the sum of a header block, with a group of three rows that
 * counts only while expanded.
 */
#include "Composer/Recipients/VLMRecipientHeights.h"

#include <algorithm>

namespace {
constexpr double field_margins = 11;
}

// With a minimum of 30 and a maximum of 120, content of 10 gives field 30 and row 30, while
// content of 200 gives field 211 and row 120, so the field scrolls.
VLMRowHeight vlm_row_height(double content_height, double min_height, double max_height) {
  const double field = std::max(min_height, content_height + field_margins);
  return {field, std::min(max_height, field)};
}

bool vlm_initial_expanded(long long stored, bool has_cc_or_bcc) {
  if (stored > 0) return true;
  if (stored < 0) return false;
  return has_cc_or_bcc;
}

// A late report from a collapsed group row is refused, so it cannot overwrite the 0 that
// set_expanded stored.
bool VLMRecipientBlockHeights::row_height_changed(recipient_type type, double height) {
  switch (type) {
    case recipient_type::to: to = height; return true;
    case recipient_type::subject: subject = height; return true;
    case recipient_type::cc: if (expanded) cc = height; return expanded;
    case recipient_type::bcc: if (expanded) bcc = height; return expanded;
    case recipient_type::replyto: if (expanded) replyto = height; return expanded;
    default: return false;
  }
}

double VLMRecipientBlockHeights::total() const {
  double sum = to + subject;
  if (expanded) sum += cc + bcc + replyto;
  return sum;
}

void VLMRecipientBlockHeights::set_expanded(bool flag, double start_height) {
  expanded = flag;
  const double group = flag ? start_height : 0;
  cc = bcc = replyto = group;
}
