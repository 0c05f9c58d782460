/*
 * Stacks the header rows by constraints and keeps the toggle, the stored choice and the row
 * heights in step. Rows are made on first access, placed by setup_view and given their message by
 * set_composer_message. A height passed to row_height_changed is kept in heights_, from where
 * apply_heights carries it to the row constraints and the composer's total. That last step waits
 * for appeared_, which view_did_appear sets after the first mapping; until then heights are only
 * recorded.
 */
#include "Composer/Recipients/VLMComposerRecipientsViewController.h"

#include "Composer/Base/VLMComposerStartFocus.h"
#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Recipients/VLMComposerSubjectViewController.h"
#include "Composer/Recipients/VLMComposerSuggestionWindowController.h"
#include "Composer/Recipients/VLMComposerTokenViewController.h"
#include "Composer/Recipients/VLMConstraintConstant.h"
#include "Composer/Recipients/VLMRecipientExpandButton.h"
#include "Composer/Recipients/VLMRecipientTokenField.h"
#include "Composer/Recipients/VLMSubjectField.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Toolkit/Controllers/VLMControllerView.h"

#include <gtkmm/separator.h>
#include <gtkmm/text.h>
#include <gtkmm/window.h>

VLMComposerRecipientsViewController::VLMComposerRecipientsViewController(std::weak_ptr<VLMComposerViewController> composer)
    : recipient_delegatex(std::move(composer)) {}

VLMComposerRecipientsViewController::~VLMComposerRecipientsViewController() {
  // The list is moved out of the member before it is closed, so a call back into
  // remove_window_controller finds nothing left to close.
  if (auto list = std::move(suggestion_window_controller)) list->close_suggestions();
  // A managed widget is owned by its parent once it has been placed. One made by its getter but
  // without a parent has no such owner and is deleted here.
  if (expand_btn_ && !expand_btn_->get_parent()) delete expand_btn_;
  if (top_separator_ && !top_separator_->get_parent()) delete top_separator_;
}

VLMRecipientExpandButton& VLMComposerRecipientsViewController::expand_btn() {
  if (!expand_btn_) {
    expand_btn_ = Gtk::make_managed<VLMRecipientExpandButton>();
    expand_btn_->signal_toggled().connect([this] {
      // Setting the toggle from code also emits this signal; restoring_ tells that apart from a
      // click, so only a click stores a new choice.
      if (!restoring_) act_collapse();
    });
  }
  return *expand_btn_;
}

Gtk::Separator& VLMComposerRecipientsViewController::top_separator() {
  if (!top_separator_) top_separator_ = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL);
  return *top_separator_;
}

// Fills the slot on first use and returns the same row afterwards. It calls shared_from_this(), so
// no row may be asked for in the constructor or before a shared_ptr owns this object.
std::shared_ptr<VLMComposerTokenViewController>& VLMComposerRecipientsViewController::token_row(
    std::shared_ptr<VLMComposerTokenViewController>& slot, recipient_type type) {
  if (!slot) {
    slot = std::make_shared<VLMComposerTokenViewController>(type);
    slot->single_recipient_delegatex =
        std::static_pointer_cast<VLMComposerRecipientsViewController>(shared_from_this());
  }
  return slot;
}

const std::shared_ptr<VLMComposerTokenViewController>& VLMComposerRecipientsViewController::to_recipients() {
  return token_row(to_recipients_, recipient_type::to);
}
const std::shared_ptr<VLMComposerTokenViewController>& VLMComposerRecipientsViewController::cc_recipients() {
  return token_row(cc_recipients_, recipient_type::cc);
}
const std::shared_ptr<VLMComposerTokenViewController>& VLMComposerRecipientsViewController::bcc_recipients() {
  return token_row(bcc_recipients_, recipient_type::bcc);
}
const std::shared_ptr<VLMComposerTokenViewController>& VLMComposerRecipientsViewController::replyto_recipients() {
  return token_row(replyto_recipients_, recipient_type::replyto);
}
const std::shared_ptr<VLMComposerSubjectViewController>& VLMComposerRecipientsViewController::subject_recipients() {
  if (!subject_recipients_) {
    subject_recipients_ = std::make_shared<VLMComposerSubjectViewController>();
    subject_recipients_->single_recipient_delegatex =
        std::static_pointer_cast<VLMComposerRecipientsViewController>(shared_from_this());
  }
  return subject_recipients_;
}

// Adds one row at the starting height and hands its height constraint back through `height`, for
// apply_heights to change later. Without a row above, it is pinned to the top of the block;
// otherwise it sits directly below that row with no gap.
void VLMComposerRecipientsViewController::place_row(VLMComposerSingleRecipientViewController& row, Gtk::Widget* above,
                                                    VLMConstraintRef& height) {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  add_child(row.shared_from_this());
  row.min_height = start_height_token;
  row.max_height = max_height_token;
  Gtk::Widget& row_view = row.view();
  root.add_subview(row_view);
  pin_left(row_view, left_margin_token);
  pin_right(row_view, right_margin_token);
  if (above) {
    place_below(row_view, *above, 0);
  } else {
    pin_top(row_view, 0);
  }
  height = pin_height(row_view, start_height_token);
}

void VLMComposerRecipientsViewController::setup_view() {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  Gtk::Separator& separator = top_separator();
  root.add_subview(separator);
  center_x_in_superview(separator);
  match_superview_width(separator);
  pin_height(separator, 1);
  pin_top(separator, 0);

  place_row(*to_recipients(), nullptr, to_h_constraint);

  VLMRecipientExpandButton& button = expand_btn();
  root.add_subview(button);
  // The toggle lies within the to row's area: it spans 20 to 40 across and 12 to 24 down, inside
  // the row's starting height of 34.
  pin_left(button, 20);
  pin_width(button, 20);
  pin_height(button, 12);
  pin_top(button, 12);

  // Each row hangs from the one before it, so the order of these calls is the order on screen, and
  // a row must be placed before the next can refer to it.
  place_row(*cc_recipients(), &to_recipients()->view(), cc_h_constraint);
  place_row(*bcc_recipients(), &cc_recipients()->view(), bcc_h_constraint);
  place_row(*replyto_recipients(), &bcc_recipients()->view(), replyto_h_constraint);
  place_row(*subject_recipients(), &replyto_recipients()->view(), subject_h_constraint);
  button.update_images();
  apply_expanded_state();

  // The handlers hold the block weakly: the signals belong to its own view, and a strong pointer
  // there would keep the two alive together.
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  // The list goes with the window: it is closed and let go of while the window still exists.
  root.signal_unmap().connect([weak] {
    auto pane = std::static_pointer_cast<VLMComposerRecipientsViewController>(weak.lock());
    if (!pane) return;
    if (auto list = std::move(pane->suggestion_window_controller)) list->close_suggestions();
  });
  root.signal_map().connect([weak] {
    // Runs view_did_appear on a later turn of the main queue, after the mapping has finished. The
    // block may be gone by then, so the weak pointer is locked only inside.
    nova::DispatchQueue::main()->async([weak] {
      if (auto pane = std::static_pointer_cast<VLMComposerRecipientsViewController>(weak.lock())) pane->view_did_appear();
    });
  });
}

void VLMComposerRecipientsViewController::apply_appearance() { expand_btn().update_images(); }

void VLMComposerRecipientsViewController::set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) {
  // The base keeps the message first, because restore_expanded_state reads it back through
  // composer_message() to look for copies.
  VLMComposerBaseViewController::set_composer_message(message);
  restore_expanded_state();
  to_recipients()->set_composer_message(message);
  cc_recipients()->set_composer_message(message);
  bcc_recipients()->set_composer_message(message);
  replyto_recipients()->set_composer_message(message);
  subject_recipients()->set_composer_message(message);
}

// Decides from the stored choice and from whether the message has cc or bcc recipients; reply-to
// recipients do not count. With restoring_ set, switching the toggle on skips act_collapse, so a
// message that opens expanded because of its copies leaves the stored choice alone.
void VLMComposerRecipientsViewController::restore_expanded_state() {
  const auto& message = composer_message();
  const bool has_copies = message && (!message->recipients_of_type(recipient_type::cc).empty() ||
                                      !message->recipients_of_type(recipient_type::bcc).empty());
  const long long stored = nova::UserDefaults::standard().integer_for_key(composer_expanded_key);
  if (vlm_initial_expanded(stored, has_copies)) {
    restoring_ = true;
    expand_btn().set_active(true);
    restoring_ = false;
  }
  apply_expanded_state();
}

// The toggle is the source of the state; heights_, the fields and the views follow it. Hidden
// fields are also made not editable.
void VLMComposerRecipientsViewController::apply_expanded_state() {
  const bool on = expand_btn().get_active();
  heights_.set_expanded(on, start_height_token);
  for (const auto* row : {&cc_recipients(), &bcc_recipients(), &replyto_recipients()}) {
    (*row)->field_token().set_editable(on);
    // The state can be applied before setup_view has run, and a row whose view is not loaded is
    // passed over. The call at the end of setup_view catches up on it.
    if ((*row)->is_view_loaded()) (*row)->view().set_visible(on);
  }
  apply_heights();
  if (on) {
    // The rows' height rules run last, when the group is visible and has its starting heights.
    for (const auto* row : {&cc_recipients(), &bcc_recipients(), &replyto_recipients()}) (*row)->height_rule();
  }
}

void VLMComposerRecipientsViewController::apply_heights() {
  // The constraints change once the block is in a window; until then the heights wait here.
  if (appeared_) {
    vlm_set_constraint_constant(to_h_constraint, heights_.to);
    vlm_set_constraint_constant(cc_h_constraint, heights_.cc);
    vlm_set_constraint_constant(bcc_h_constraint, heights_.bcc);
    vlm_set_constraint_constant(replyto_h_constraint, heights_.replyto);
    vlm_set_constraint_constant(subject_h_constraint, heights_.subject);
  }
  update_total_height();
}

void VLMComposerRecipientsViewController::act_collapse() {
  const bool on = expand_btn().get_active();
  nova::UserDefaults::standard().set_integer(composer_expanded_key, on ? 1 : 0);
  nova::UserDefaults::standard().synchronize();
  apply_expanded_state();
}

// The row's type picks the height to replace; the width is not used.
void VLMComposerRecipientsViewController::row_height_changed(VLMComposerSingleRecipientViewController& row, double,
                                                             double height) {
  // A row of the hidden group changes nothing; the total is counted all the same.
  heights_.row_height_changed(row.type, height);
  apply_heights();
}

void VLMComposerRecipientsViewController::update_total_height() {
  auto composer = recipient_delegatex.lock();
  // Before the first appearance, or once the composer is gone, the total is not passed on;
  // view_did_appear brings it up to date through apply_heights.
  if (!composer || !appeared_) return;
  vlm_set_constraint_constant(composer->recipients_h_constraint, heights_.total());
}

// Runs after every mapping, but the caret is placed only the first time, so showing the window
// again does not take the focus from another field. appeared_ must be set before the heights are
// applied at the end, or they would not reach the constraints.
void VLMComposerRecipientsViewController::view_did_appear() {
  const auto& message = composer_message();
  if (!appeared_) {
    appeared_ = true;
    // An answer or a forward starts in the body, which takes the focus once its page is ready.
    if (message && !vlm_composer_starts_in_body(message->type()) &&
        message->recipients_of_type(recipient_type::to).empty()) {
      to_recipients()->field_token().text().grab_focus();
    }
  }
  subject_recipients()->update_window_title();
  to_recipients()->height_rule();
  subject_recipients()->height_rule();
  apply_heights();
}

// Collapsed, this gives two stops, to and subject; expanded, all five. Visibility is the row's own
// flag as set by apply_expanded_state. The pointers are borrowed from the rows and must not
// outlive them. Before the view is loaded the list is empty.
std::vector<VLMComposerRecipientsViewController::FocusRow> VLMComposerRecipientsViewController::focus_rows() {
  std::vector<FocusRow> rows;
  if (!is_view_loaded()) return rows;
  for (const auto* row : {&to_recipients(), &cc_recipients(), &bcc_recipients(), &replyto_recipients()}) {
    if ((*row)->view().get_visible()) rows.push_back({&(*row)->view(), &(*row)->field_token().text()});
  }
  rows.push_back({&subject_recipients()->view(), &subject_recipients()->field_subject()});
  return rows;
}

void VLMComposerRecipientsViewController::insert_window_controller(
    const std::shared_ptr<VLMComposerSuggestionWindowController>& controller) {
  suggestion_window_controller = controller;
}

void VLMComposerRecipientsViewController::remove_window_controller(const VLMComposerSuggestionWindowController* controller) {
  if (!suggestion_window_controller) return;
  // A null argument means whichever list is held. A pointer to another list is ignored, so a late
  // notice from an earlier one cannot close its successor.
  if (controller && suggestion_window_controller.get() != controller) return;
  // Let go of it on a later turn: it may be the one telling of its own closing.
  std::shared_ptr<VLMComposerSuggestionWindowController> closed = std::move(suggestion_window_controller);
  // The member is already empty here, so a nested call made during the closing returns at the
  // first check.
  closed->close_suggestions();
  // The empty block exists only for its capture, which keeps the controller alive until the queue
  // has run and released it.
  nova::DispatchQueue::main()->async([closed] {});
}
