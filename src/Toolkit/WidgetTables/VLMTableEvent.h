// A click on a table of plain widgets, as its reports pass it on: the mouse button (1 primary,
// 3 secondary), the number of the click in a run of clicks (1 for a single click, 2 for the
// second click of a double click) and the point in the table's coordinates.
#pragma once

struct VLMTableEvent {
  unsigned button = 1;
  int click_count = 1;
  double x = 0;
  double y = 0;
};
