// The header block of a composer window: the to, cc, bcc, reply-to and subject rows stacked,
// with a toggle beside the to row that shows or hides cc, bcc and reply-to (remembered for every
// composer under "composer_expanded_key"). The block adds up the heights its rows ask for and
// sets the composer's recipients_h_constraint to the total. It owns the one suggestion list its
// token rows share, and closes it when it ends. Main thread only.
#pragma once

#include "Composer/Base/VLMComposerBaseViewController.h"
#include "Composer/Recipients/VLMRecipientHeights.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Separator;
class Widget;
}

class VLMComposerViewController;
class VLMComposerSingleRecipientViewController;
class VLMComposerSubjectViewController;
class VLMComposerSuggestionWindowController;
class VLMComposerTokenViewController;
class VLMRecipientExpandButton;

class VLMComposerRecipientsViewController : public VLMComposerBaseViewController {
 public:
  explicit VLMComposerRecipientsViewController(std::weak_ptr<VLMComposerViewController> composer);
  ~VLMComposerRecipientsViewController() override;

  std::weak_ptr<VLMComposerViewController> recipient_delegatex;
  static constexpr double max_height_token = 70;
  static constexpr double start_height_token = 34;
  static constexpr double right_margin_token = 0;
  static constexpr double left_margin_token = 0;
  static constexpr const char* composer_expanded_key = "composer_expanded_key";

  std::shared_ptr<VLMComposerSuggestionWindowController> suggestion_window_controller;

  VLMRecipientExpandButton& expand_btn();
  const std::shared_ptr<VLMComposerTokenViewController>& to_recipients();
  const std::shared_ptr<VLMComposerTokenViewController>& cc_recipients();
  const std::shared_ptr<VLMComposerTokenViewController>& bcc_recipients();
  const std::shared_ptr<VLMComposerTokenViewController>& replyto_recipients();
  const std::shared_ptr<VLMComposerSubjectViewController>& subject_recipients();
  Gtk::Separator& top_separator();

  // The rows' heights as the block counts them.
  const VLMRecipientBlockHeights& heights() const { return heights_; }
  bool expanded() const { return heights_.expanded; }

  void setup_view() override;
  void apply_appearance() override;
  // Keeps the message, restores the expanded state and loads the rows (to, cc, bcc, reply-to,
  // subject); nothing is written back.
  void set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) override;

  void restore_expanded_state();
  void apply_expanded_state();
  // The toggle's action: stores 1 (shown) or 0 and applies it.
  void act_collapse();
  void row_height_changed(VLMComposerSingleRecipientViewController& row, double width, double height);
  void update_total_height();
  // The block has been shown: the caret goes to the to field when it has no recipient (unless
  // the composer starts in the body, vlm_composer_starts_in_body); the
  // window is named after the subject; the heights are counted.
  void view_did_appear();

  // A row as a stop of the keyboard's Tab order: the row, and the field that takes the caret.
  struct FocusRow {
    Gtk::Widget* row = nullptr;
    Gtk::Widget* field = nullptr;
  };
  // The rows in Tab order (to, cc, bcc, reply-to, subject), those of a hidden group left out.
  std::vector<FocusRow> focus_rows();

  // The suggestion list opened (kept) and closed (closed and dropped).
  void insert_window_controller(const std::shared_ptr<VLMComposerSuggestionWindowController>& controller);
  void remove_window_controller(const VLMComposerSuggestionWindowController* controller = nullptr);

 private:
  std::shared_ptr<VLMComposerTokenViewController>& token_row(std::shared_ptr<VLMComposerTokenViewController>& slot,
                                                             recipient_type type);
  // The rows' heights into their constraints (once shown) and the total into the composer's.
  void apply_heights();
  void place_row(VLMComposerSingleRecipientViewController& row, Gtk::Widget* above, VLMConstraintRef& height);

  VLMRecipientExpandButton* expand_btn_ = nullptr;
  Gtk::Separator* top_separator_ = nullptr;
  std::shared_ptr<VLMComposerTokenViewController> to_recipients_, cc_recipients_, bcc_recipients_, replyto_recipients_;
  std::shared_ptr<VLMComposerSubjectViewController> subject_recipients_;
  VLMConstraintRef to_h_constraint, cc_h_constraint, bcc_h_constraint, replyto_h_constraint, subject_h_constraint;
  VLMRecipientBlockHeights heights_{start_height_token};
  bool appeared_ = false;
  bool restoring_ = false;
};
