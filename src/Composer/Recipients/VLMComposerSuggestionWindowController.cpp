#include "Composer/Recipients/VLMComposerSuggestionWindowController.h"

#include "Composer/Recipients/VLMComposerRecipientsViewController.h"
#include "Composer/Recipients/VLMComposerSuggestionViewController.h"
#include "Composer/Recipients/VLMComposerTokenViewController.h"
#include "Composer/Recipients/VLMRecipientScrollField.h"
#include "Composer/Recipients/VLMRecipientTokenField.h"
#include "Toolkit/Helpers/VLMListRows.h"
#include "Toolkit/Helpers/VLMSuggestionPopover.h"
#include "Toolkit/WidgetTables/VLMTableView.h"

std::shared_ptr<VLMComposerSuggestionWindowController> VLMComposerSuggestionWindowController::make(
    const std::shared_ptr<VLMComposerRecipientsViewController>& owner) {
  std::shared_ptr<VLMComposerSuggestionWindowController> controller(new VLMComposerSuggestionWindowController());
  controller->pref_owner = owner;
  controller->content_ = std::make_shared<VLMComposerSuggestionViewController>();
  controller->content_->composer_suggestion_delegatex = controller;
  return controller;
}

VLMComposerSuggestionWindowController::~VLMComposerSuggestionWindowController() {
  if (popover_) popover_->on_closed = nullptr;
  popover_.reset();
}

VLMComposerSuggestionViewController& VLMComposerSuggestionWindowController::content() { return *content_; }

bool VLMComposerSuggestionWindowController::is_shown() const { return popover_ && popover_->is_shown(); }

std::optional<nova::data::ObjectId> VLMComposerSuggestionWindowController::selected_contact() {
  if (!is_shown()) return std::nullopt;
  return content_->selected_contact();
}

void VLMComposerSuggestionWindowController::show_suggestions(
    const std::string& text, const std::shared_ptr<VLMComposerSingleRecipientViewController>& row) {
  if (closed_ || !row) return;
  parent_controller = row;
  if (!row->window()) return;
  if (!popover_) {
    popover_ = std::make_unique<VLMSuggestionPopover>(row->field_scroll());
    popover_->set_content(content_->view());
    std::weak_ptr<VLMComposerSuggestionWindowController> weak = weak_from_this();
    std::weak_ptr<VLMComposerSuggestionViewController> list = content_;
    popover_->on_stray_press = [list](const Gdk::Event& press) {
      if (auto table = list.lock()) table->count_stray_press(press);
    };
    popover_->on_closed = [weak] {
      auto self = weak.lock();
      if (!self) return;
      self->closed_ = true;
      if (auto owner = self->pref_owner.lock()) owner->remove_window_controller(self.get());
    };
    popover_->show(0);
    // The list is as wide as the field: it follows the field's width.
    row->field_scroll().on_width_changed = [weak] {
      if (auto self = weak.lock()) self->resize(self->height_);
    };
  }
  content_->filter(text);
}

void VLMComposerSuggestionWindowController::resize(int height) {
  height_ = height;
  if (popover_ && popover_->is_shown()) popover_->show(height);
}

void VLMComposerSuggestionWindowController::choose_suggestion(nova::data::ObjectId contact) {
  auto row = std::dynamic_pointer_cast<VLMComposerTokenViewController>(parent_controller.lock());
  if (!row || !is_shown()) return;
  row->replace_edited_token(contact, row->field_token().caret());
}

void VLMComposerSuggestionWindowController::close_suggestions() {
  if (popover_) {
    popover_->close();
  } else if (!closed_) {
    closed_ = true;
    if (auto owner = pref_owner.lock()) owner->remove_window_controller(this);
  }
}

void VLMComposerSuggestionWindowController::select_previous() {
  if (is_shown()) select_previous_row(content_->table_view());
}

void VLMComposerSuggestionWindowController::select_next() {
  if (is_shown()) select_next_row(content_->table_view());
}
