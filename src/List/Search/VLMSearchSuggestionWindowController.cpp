/*
 * Joins the suggestion table to its popover and both to the search box. A word goes in through
 * show_suggestions to the table's refetch; the table answers later with a height for the popover,
 * and a double click comes back as a contact whose mail becomes the parent's search. The table and
 * the popover's callbacks hold this controller weakly, so whoever called create has to keep it.
 */
#include "List/Search/VLMSearchSuggestionWindowController.h"

#include "Core/Logging/VLMLog.h"
#include "List/Search/VLMSearchFieldViewController.h"
#include "Platform/Data/ListMonitor.h"
#include "Store/Entities/VLMEntities.h"
#include "Toolkit/Helpers/VLMSuggestionPopover.h"
#include "Toolkit/WidgetTables/VLMTableView.h"

#include <gtkmm/widget.h>

#include <cmath>

std::shared_ptr<VLMSearchSuggestionWindowController> VLMSearchSuggestionWindowController::create(
    Gtk::Widget& field, std::shared_ptr<nova::data::Stack> stack) {
  std::shared_ptr<VLMSearchSuggestionWindowController> controller(new VLMSearchSuggestionWindowController(field, std::move(stack)));
  // The weak link needs a shared owner, which does not exist yet inside the constructor; hence
  // create.
  controller->content_view_controller->search_suggestion_delegatex = controller;
  std::weak_ptr<VLMSearchSuggestionWindowController> weak = controller;
  std::weak_ptr<VLMSearchSuggestionViewController> list = controller->content_view_controller;
  controller->popover_->on_stray_press = [list](const Gdk::Event& press) {
    if (auto table = list.lock()) table->count_stray_press(press);
  };
  controller->popover_->on_closed = [weak] {
    // The lock keeps the controller alive during the owner's callback, in which the owner may drop
    // its own reference.
    auto self = weak.lock();
    if (self && self->on_window_closed) self->on_window_closed(*self);
  };
  return controller;
}

VLMSearchSuggestionWindowController::VLMSearchSuggestionWindowController(Gtk::Widget& field,
                                                                         std::shared_ptr<nova::data::Stack> stack)
    : content_view_controller(std::make_shared<VLMSearchSuggestionViewController>(std::move(stack))),
      field_(field),
      popover_(std::make_unique<VLMSuggestionPopover>(field)) {
  popover_->set_content(content_view_controller->view());
}

VLMSearchSuggestionWindowController::~VLMSearchSuggestionWindowController() {
  // The popover lets the table's view go before the table's controller ends.
  popover_.reset();
  ::log_verbose("deinit VLMSearchSuggestionWindowController");
}

void VLMSearchSuggestionWindowController::show_suggestions(const std::string& word,
                                                           const std::shared_ptr<VLMSearchFieldViewController>& parent) {
  parent_controller = parent;
  if (!field_.get_root()) return;
  // Attached unseen until the table knows its rows.
  if (!popover_->is_shown()) popover_->show(0);
  // Comes after the popover is shown: suggestions_did_fit ignores a height that arrives while it
  // is closed.
  content_view_controller->refetch(word);
}

void VLMSearchSuggestionWindowController::choose_suggestion(const std::optional<std::any>& object) {
  if (!object) return;
  // The pointer form of any_cast gives null for another type instead of throwing.
  const auto* handle = std::any_cast<nova::data::Object>(&*object);
  VLMContact contact = handle ? VLMContact::cast(*handle) : VLMContact();
  if (!contact) return;
  const std::optional<std::string> mail = contact.mail();
  auto parent = parent_controller.lock();
  if (!mail || mail->empty() || !parent) return;
  parent->activate_search("from: " + *mail);
}

// The height arrives on a later turn than the refetch, so the popover may have closed meanwhile;
// showing it then would open it again. Three rows ask for 3 × 20 + 2 × 10 = 80.
void VLMSearchSuggestionWindowController::suggestions_did_fit(double content_height) {
  if (!popover_->is_shown()) return;
  popover_->show(static_cast<int>(std::lround(content_height)));
}

void VLMSearchSuggestionWindowController::close_suggestions() { popover_->close(); }

bool VLMSearchSuggestionWindowController::is_attached() const { return popover_->is_shown(); }

Gtk::Widget& VLMSearchSuggestionWindowController::window() { return popover_->widget(); }

// The table reloads on a later turn than its monitor, so the selected row can lie past the new
// count; the range check covers that gap.
std::optional<std::string> VLMSearchSuggestionWindowController::selected_mail() {
  auto& table = content_view_controller->table_view();
  const auto row = table.selected_row();
  nova::data::ListMonitor* list = content_view_controller->monitor();
  if (!row || !list || *row >= list->count()) return std::nullopt;
  std::optional<std::string> mail;
  list->read([&](nova::data::ListMonitor::Rows& rows) {
    if (VLMContact contact = VLMContact::cast(rows.at(*row))) mail = contact.mail();
  });
  if (mail && mail->empty()) mail.reset();
  return mail;
}
