// The heights of a composer's header block: one row's height from its content, and the block's
// total from its five rows, where cc, bcc and reply-to count only while the block is expanded.
// Pure arithmetic, no widgets.
#pragma once

#include "Formats/Addresses/VLMRecipientType.h"

struct VLMRowHeight {
  double field = 0;  // the content field, which may be taller than the row (it then scrolls)
  double row = 0;    // what the row asks of its pane
};

// The content's height plus the field's margins, at least `min_height`; the row asks for that
// up to `max_height`.
VLMRowHeight vlm_row_height(double content_height, double min_height, double max_height);

// The expanded state a composer opens with: on for a stored value above 0; for 0 (or nothing
// stored) on only when the message has cc or bcc recipients; off below 0.
bool vlm_initial_expanded(long long stored, bool has_cc_or_bcc);

class VLMRecipientBlockHeights {
 public:
  explicit VLMRecipientBlockHeights(double start_height)
      : to(start_height), cc(start_height), bcc(start_height), replyto(start_height), subject(start_height) {}

  double to, cc, bcc, replyto, subject;
  bool expanded = false;

  // A row reported its height: true when one of the heights took it (cc, bcc and reply-to only
  // while expanded).
  bool row_height_changed(recipient_type type, double height);
  // To and subject, plus the group while expanded.
  double total() const;
  // The height each group row is given now: `start_height` while expanded, else 0.
  void set_expanded(bool flag, double start_height);
};
