// The list of recipient suggestions: the stored contacts whose mail or full name holds the typed
// text, best ranked first, 20-point rows inside a 10-point margin. After every refetch the
// table is reloaded, the list takes the height of its rows (at most 250, none when empty) and
// the first row is selected. A keystroke reads the first rows of the list alone, the rest
// arriving once the typing pauses (the list shows 12 rows, and every keystroke fetches it
// again). A double click chooses the row. Its rows never take the focus. Main thread only.
#pragma once

#include "Toolkit/WidgetTables/VLMCoreTableViewController.h"
#include "Platform/Data/Object.h"
#include "Toolkit/Helpers/VLMDoublePress.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class VLMComposerSuggestionWindowController;

class VLMComposerSuggestionViewController : public VLMCoreTableViewController {
 public:
  static constexpr int row_height = 20;
  static constexpr int max_height = 250;
  static constexpr int inset = 10;
  // The rows a keystroke reads at once, and the pause in the typing after which the rest of the
  // list is read.
  static constexpr std::size_t first_rows = 40;
  static constexpr std::chrono::milliseconds rest_pause{150};
  std::weak_ptr<VLMComposerSuggestionWindowController> composer_suggestion_delegatex;

  // The list's height for n rows: 0 for none, else min(250, 20 n + 20).
  static int height_for_rows(std::size_t rows);

  // Refetches the contacts for the text (the result is shown on a later turn of the main queue).
  void filter(const std::string& text);
  // The result of the last refetch: the table reloaded, the height handed on, row 0 selected.
  void show_result();
  // The selected contact, or none.
  std::optional<nova::data::ObjectId> selected_contact();

  void setup_view() override;
  std::shared_ptr<nova::data::ListMonitor> make_monitor() override;
  void apply_appearance() override;
  VLMTableCellView* make_cell_view() override;
  void list_did_refetch(nova::data::ListMonitor&) override;
  // A double click on a row.
  void double_composer_suggestion_click();
  // Counts a press on the list that its table never saw (see VLMSuggestionPopover).
  void count_stray_press(const Gdk::Event& press);

 private:
  VLMPressCount count_press_;
};
