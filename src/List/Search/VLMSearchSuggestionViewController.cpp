/*
 * Lists the contacts offered for a typed word in a table fed by a list monitor, which starts on an
 * empty request. refetch swaps in the request for a new word; the monitor's callbacks then lead to
 * reload_and_fit, which updates the table and tells the delegate the height on the main queue. A
 * double press hands the selected contact to the same delegate, which is reached through a weak
 * pointer and may be gone.
 */
#include "List/Search/VLMSearchSuggestionViewController.h"

#include "List/Search/VLMSearchSuggestionQuery.h"
#include "List/Search/VLMSearchSuggestionTableCellView.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UI/DisplayCss.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMDoublePress.h"
#include "Toolkit/WidgetTables/VLMTableView.h"

#include <gdkmm/display.h>
#include <gdkmm/event.h>
#include <gtkmm/eventcontrollerlegacy.h>
#include <gtkmm/settings.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

namespace {

constexpr const char* suggestions_class = "vlm-suggestions";

// White behind the rows in the light appearance, and no alternating shading.
void install_suggestion_style() {
  // GTK lets the provider of higher priority win whatever the selectors, so the extra 1 puts these
  // rules above row shading installed at application priority.
  nova::ui::install_display_css(
      ".vlm-suggestions.vlm-light { background-color: #ffffff; }"
      "listview.vlm-table.vlm-suggestions.vlm-light > row:nth-child(even):not(:selected) { background-color: #ffffff; }"
      "listview.vlm-table.vlm-suggestions:not(.vlm-light) > row:nth-child(even):not(:selected) { background-color: transparent; }",
      GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

}  // namespace

// A null stack means the default one; make_monitor and refetch still test stack_ and do without a
// list when it is null.
VLMSearchSuggestionViewController::VLMSearchSuggestionViewController(std::shared_ptr<nova::data::Stack> stack)
    : stack_(stack ? std::move(stack) : nova::data::Stack::default_stack()) {}

VLMSearchSuggestionViewController::~VLMSearchSuggestionViewController() = default;

void VLMSearchSuggestionViewController::setup_view() {
  install_suggestion_style();
  place_inset_scroll_view(content_inset, content_inset, content_inset, content_inset, static_cast<int>(row_height));
  scroll_view().set_has_frame(false);
  table_view().add_css_class(suggestions_class);
  view().add_css_class(suggestions_class);

  // The handler is tied to this controller's own table and count_press_, so it holds the
  // controller weakly; a strong pointer could keep it alive for good.
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  count_press_ = vlm_on_double_press(table_view(), weak, [weak] {
    if (auto self = std::static_pointer_cast<VLMSearchSuggestionViewController>(weak.lock())) {
      self->double_composer_suggestion_click();
    }
  });

  start();
}

std::shared_ptr<nova::data::ListMonitor> VLMSearchSuggestionViewController::make_monitor() {
  if (!stack_) return nullptr;
  return nova::data::ListMonitor::make(stack_, VLMSearchSuggestionQuery::empty_request());
}

void VLMSearchSuggestionViewController::apply_appearance() {
  VLMCoreTableViewController::apply_appearance();
  // The white rules in the style sheet hang on this class; without it even rows turn transparent.
  if (dark_mode) {
    view().remove_css_class("vlm-light");
  } else {
    view().add_css_class("vlm-light");
  }
}

VLMTableCellView* VLMSearchSuggestionViewController::make_cell_view() {
  return Gtk::make_managed<VLMSearchSuggestionTableCellView>();
}

void VLMSearchSuggestionViewController::refetch(const std::string& word) {
  nova::data::ListMonitor* list = monitor();
  if (!list || !stack_) return;
  // The ids of the best 10 are found inside this read and stay fixed in the request, so each new
  // word needs another refetch.
  list->set_request(
      stack_->perform_read([&](nova::data::Transaction& t) { return VLMSearchSuggestionQuery::suggestion_request(t, word, 10); }));
}

// An empty list asks for 0, not for its two insets. Three rows ask for three row heights plus the
// inset above and below, cut at max_height.
double VLMSearchSuggestionViewController::content_height() {
  const std::size_t rows = table_view().number_of_rows();
  if (rows == 0) return 0;
  return std::min(max_height, static_cast<double>(rows) * row_height + 2 * content_inset);
}

// Does nothing on row 0 or without a selection, so moving up never wraps round.
void VLMSearchSuggestionViewController::select_previous_row() {
  const auto row = table_view().selected_row();
  if (row && *row > 0) table_view().select_row(*row - 1);
}

// Without a selection the first row is taken. The last row is the end: of 3 rows, row 2 gives 3 <
// 3, which is false, and the selection stays.
void VLMSearchSuggestionViewController::select_next_row() {
  const auto row = table_view().selected_row();
  const std::size_t rows = table_view().number_of_rows();
  if (!row) {
    if (rows > 0) table_view().select_row(0);
  } else if (*row + 1 < rows) {
    table_view().select_row(*row + 1);
  }
}

void VLMSearchSuggestionViewController::double_composer_suggestion_click() {
  auto delegate = search_suggestion_delegatex.lock();
  if (!delegate) return;
  const auto row = table_view().selected_row();
  nova::data::ListMonitor* list = monitor();
  // The table catches up with the list later, on the main queue, so the selected row may lie past
  // the list's end; that counts as no choice, and the delegate is told none.
  if (!row || !list || *row >= list->count()) {
    delegate->choose_suggestion(std::nullopt);
    return;
  }
  list->read([&](nova::data::ListMonitor::Rows& rows) {
    nova::data::Object contact = rows.at(*row);
    delegate->choose_suggestion(contact ? std::optional<std::any>(contact) : std::nullopt);
  });
}

void VLMSearchSuggestionViewController::list_did_refetch(nova::data::ListMonitor&) { reload_and_fit(true); }

// A contact changed while shown: the rows follow it (the base) and the height with them.
void VLMSearchSuggestionViewController::list_did_change(nova::data::ListMonitor& list) {
  VLMCoreTableViewController::list_did_change(list);
  reload_and_fit(false);
}

// With reload the list is a new one: the rows are loaded again and the first is selected. Without
// it only the height is fitted, and the user's selection is left alone.
void VLMSearchSuggestionViewController::reload_and_fit(bool reload) {
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  // The work runs later, when the controller may be gone, hence the weak pointer and the test.
  nova::DispatchQueue::main()->async([weak, reload] {
    auto self = std::static_pointer_cast<VLMSearchSuggestionViewController>(weak.lock());
    if (!self) return;
    // Must come before content_height, which counts the table's rows and would otherwise measure
    // the old list.
    if (reload) self->table_view().reload_data();
    const double height = self->content_height();
    if (auto delegate = self->search_suggestion_delegatex.lock()) delegate->suggestions_did_fit(height);
    if (reload && self->table_view().number_of_rows() > 0) self->table_view().select_row(0);
  });
}

// count_press_ is set in setup_view; a press that comes earlier is dropped.
void VLMSearchSuggestionViewController::count_stray_press(const Gdk::Event& press) {
  if (count_press_) count_press_(press);
}
