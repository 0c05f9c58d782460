// The table of the search box's contact suggestions: rows 20 high in a scroll view inset by 10 on
// every side, over a list monitor of contacts that starts empty and is refetched for each word
// with the ten best ranked contacts holding it. After each reload (on a later turn of the main
// queue) the first row is selected and the keeper is told the height the content needs:
// content_height. A double click on a row hands its contact to the keeper. White in the light
// appearance, the theme's in the dark one. Main thread only.
#pragma once

#include "List/Search/VLMSearchSuggestionViewControllerProtocol.h"
#include "Toolkit/Helpers/VLMDoublePress.h"
#include "Toolkit/WidgetTables/VLMCoreTableViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nova::data {
class Stack;
}

class VLMSearchSuggestionViewController : public VLMCoreTableViewController {
 public:
  // Over the default data stack unless given one.
  explicit VLMSearchSuggestionViewController(std::shared_ptr<nova::data::Stack> stack = nullptr);
  ~VLMSearchSuggestionViewController() override;

  const double row_height = 20;
  const double max_height = 250;
  const double content_inset = 10;
  std::weak_ptr<VLMSearchSuggestionViewControllerProtocol> search_suggestion_delegatex;

  void setup_view() override;
  std::shared_ptr<nova::data::ListMonitor> make_monitor() override;
  void apply_appearance() override;
  VLMTableCellView* make_cell_view() override;

  // The list becomes the ten best ranked contacts holding the word.
  void refetch(const std::string& word);
  // 0 without rows, else rows × row_height + both insets, at most max_height.
  double content_height();
  // The row above or below the selected one, scrolled into view; nothing at either end.
  void select_previous_row();
  void select_next_row();
  // The table's double action: the selected contact to the keeper.
  void double_composer_suggestion_click();
  // Counts a press on the list that its table never saw (see VLMSuggestionPopover).
  void count_stray_press(const Gdk::Event& press);

  void list_did_refetch(nova::data::ListMonitor& monitor) override;
  void list_did_change(nova::data::ListMonitor& monitor) override;

 private:
  // On a later turn of the main queue: reload (when asked), tell the keeper the height, and
  // after a reload select the first row.
  void reload_and_fit(bool reload);
  std::shared_ptr<nova::data::Stack> stack_;
  // Counts the table's primary presses into double clicks.
  VLMPressCount count_press_;
};
