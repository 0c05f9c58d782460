#include "Composer/Recipients/VLMComposerSuggestionViewController.h"

#include "Composer/Recipients/VLMComposerSuggestionTableCellView.h"
#include "Composer/Recipients/VLMComposerSuggestionWindowController.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Queries/VLMContactQueryUtility.h"
#include "Toolkit/Helpers/VLMDoublePress.h"
#include "Toolkit/WidgetTables/VLMTableView.h"

#include <gtkmm/gestureclick.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>

#include <cmath>

#include <algorithm>

namespace {
nova::data::FetchRequest suggestion_request(const std::string& text) {
  return VLMContactQueryUtility::contact_clauses(text, 0, true).request(VLMContact::entity());
}
}  // namespace

int VLMComposerSuggestionViewController::height_for_rows(std::size_t rows) {
  if (rows == 0) return 0;
  return static_cast<int>(std::min<std::size_t>(max_height, rows * row_height + 2 * inset));
}

void VLMComposerSuggestionViewController::setup_view() {
  place_inset_scroll_view(inset, inset, inset, inset, row_height);
  scroll_view().set_has_frame(false);
  // Scrolled by the wheel and by the selection, without a scroller whose own height would
  // keep the list from being as low as one row.
  scroll_view().set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::EXTERNAL);
  VLMTableView& table = table_view();
  table.set_can_focus(false);
  table.set_focusable(false);
  table.set_single_click_activate(false);
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  count_press_ = vlm_on_double_press(table, weak, [weak] {
    if (auto list = std::static_pointer_cast<VLMComposerSuggestionViewController>(weak.lock())) {
      list->double_composer_suggestion_click();
    }
  });
  start();
}

std::shared_ptr<nova::data::ListMonitor> VLMComposerSuggestionViewController::make_monitor() {
  auto stack = nova::data::Stack::default_stack();
  if (!stack) return nullptr;
  return nova::data::ListMonitor::make(stack, suggestion_request(""), first_rows, rest_pause);
}

void VLMComposerSuggestionViewController::apply_appearance() {
  VLMCoreTableViewController::apply_appearance();
  if (dark_mode) {
    view().remove_css_class("composer-suggestions-light");
  } else {
    view().add_css_class("composer-suggestions-light");
  }
}

VLMTableCellView* VLMComposerSuggestionViewController::make_cell_view() {
  return Gtk::make_managed<VLMComposerSuggestionTableCellView>();
}

void VLMComposerSuggestionViewController::filter(const std::string& text) {
  if (auto* list = monitor()) list->set_request(suggestion_request(text));
}

void VLMComposerSuggestionViewController::list_did_refetch(nova::data::ListMonitor&) {
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak] {
    if (auto list = std::static_pointer_cast<VLMComposerSuggestionViewController>(weak.lock())) list->show_result();
  });
}

void VLMComposerSuggestionViewController::show_result() {
  VLMTableView& table = table_view();
  table.reload_data();
  const std::size_t rows = table.number_of_rows();
  if (auto owner = composer_suggestion_delegatex.lock()) owner->resize(height_for_rows(rows));
  if (rows > 0) table.select_row(0);
}

std::optional<nova::data::ObjectId> VLMComposerSuggestionViewController::selected_contact() {
  const auto object = selected_object();
  if (!object) return std::nullopt;
  if (const auto* id = std::any_cast<nova::data::ObjectId>(&*object)) return *id;
  return std::nullopt;
}

void VLMComposerSuggestionViewController::double_composer_suggestion_click() {
  const auto contact = selected_contact();
  auto owner = composer_suggestion_delegatex.lock();
  if (contact && owner) owner->choose_suggestion(*contact);
}


void VLMComposerSuggestionViewController::count_stray_press(const Gdk::Event& press) {
  if (count_press_) count_press_(press);
}
