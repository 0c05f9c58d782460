// Moving a list's selection one row up or down from the keyboard (the suggestion lists of the
// search box and the recipient fields). The selection is replaced, not extended, and the new
// row is scrolled into view. Nothing happens on an empty list, above the first row, below the
// last row, or (moving up) without a selection; moving down without a selection selects the
// first row.
#pragma once

namespace Gtk {
class ListView;
}

void select_previous_row(Gtk::ListView& list);
void select_next_row(Gtk::ListView& list);
