// The front layer of one row of the message list: the sender's picture, the sender, the date,
// the subject with the thread's message count and an attachment mark, a two-line snippet, the
// unread dot, the star, the day marker and the selection tint. The row's object is the id of a
// VLMThreadSort; the cell fills itself from the look its list reads for it (reload_content), and
// a look without thread or message leaves the cell as it was. The dot and the star run mail
// actions through the list; the cell changes no stored data itself.
//
// Make it with OVLView::make and give it its delegate before the table sets the row up (the
// text inset follows "pref_show_icons" at set-up). Main thread only; set_icon hops to it.
#pragma once

#include "Contacts/Avatars/VLMIconCell.h"
#include "List/MessageList/OVLMessageTableCellViewButtons.h"
#include "List/MessageList/OVLMessageTableCellViewProtocol.h"
#include "List/Roller/VLMMacTableRollerProtocol.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Toolkit/Layer/OVLDarkModeImageView.h"
#include "Toolkit/Layer/OVLImageView.h"
#include "Toolkit/Layer/OVLLabelView.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"
#include "Toolkit/Table/OVLCellView.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class OVLMessageTableCellView : public OVLCellView,
                                public VLMIconCell,
                                public VLMMacTableCellRollerProtocol {
 public:
  static constexpr std::size_t subject_characters = 50;
  static constexpr std::size_t snippet_characters = 120;
  static constexpr double inset_with_icons = 67;
  static constexpr double inset_without_icons = 27;
  // Right bound of the subject without a superlayer.
  static constexpr double default_right_bound = 330;
  static constexpr double subject_right_margin = 20;
  static constexpr double attachment_room = 25;
  static constexpr const char* subject_font = "SFProDisplay-Regular";

  std::weak_ptr<OVLMessageTableCellViewProtocol> cell_delegatex;
  std::shared_ptr<OVLLabelView> subject_label = OVLView::make<OVLLabelView>();
  std::shared_ptr<OVLLabelView> thread_label = OVLView::make<OVLLabelView>();
  std::shared_ptr<OVLLabelView> thread_border = OVLView::make<OVLLabelView>();
  std::shared_ptr<OVLLabelView> detail_label = OVLView::make<OVLLabelView>();
  std::shared_ptr<OVLLabelView> from_label = OVLView::make<OVLLabelView>();
  std::shared_ptr<OVLLabelView> date_label = OVLView::make<OVLLabelView>();
  std::shared_ptr<OVLMessageTableCellViewUnreadButton> unread_view = OVLView::make<OVLMessageTableCellViewUnreadButton>();
  std::shared_ptr<OVLMessageTableCellViewButton> starred_view = OVLView::make<OVLMessageTableCellViewButton>();
  std::shared_ptr<OVLDarkModeImageView> attachment_view = OVLView::make<OVLDarkModeImageView>();
  std::shared_ptr<OVLImageView> section_view = OVLView::make<OVLImageView>();
  bool is_section = false;
  std::shared_ptr<OVLImageView> img_view = OVLView::make<OVLImageView>();
  std::shared_ptr<OVLView> filino_view = OVLView::make<OVLView>();
  std::shared_ptr<OVLView> selection_view = OVLView::make<OVLView>();
  // The look last shown (its message is the cell's message); none before the first fill.
  std::shared_ptr<const VLMMessageRowLook> look;
  // The picture shown is a real picture, not a drawn placeholder.
  bool is_icon_fetched = false;
  // The text inset chosen at set-up.
  double text_inset = inset_without_icons;

  ~OVLMessageTableCellView() override;

  // Places every layer and starts observing "icon_downloaded_noty" on the delegate's centre.
  void setup_row() override;
  // Fills the cell from its row's look.
  void reload_content() override;
  void set_selected(bool flag) override;
  bool is_bulk_swipe(const OVLEvent& event) override;
  void set_swipe_actions(const std::shared_ptr<VLMOVLTableSwipeActions>& actions) override;
  void swipe_moved(bool, bool) override {}
  void swipe_completed(bool toward_left) override;
  void swipe_cancelled() override;
  void set_animating(bool flag) override;
  void dark_mode_changed() override;
  virtual void set_swipe_background(bool active);

  // The steps of reload_content.
  virtual void update_day_marker();
  virtual void set_day_marker(bool show);
  virtual void fill_sender_and_date(const VLMMessageRowLook& shown);
  virtual void fill_subject(const VLMMessageRowLook& shown);

  // The buttons.
  virtual void toggle_unread();
  virtual void toggle_star();

  // The sender's picture (VLMIconCell): on the main thread, `person` false marks a real
  // picture; none clears the picture.
  void set_icon(std::shared_ptr<const VLMImage> image, std::optional<bool> person) override;
  // "icon_downloaded_noty": a new picture for the mail under "mail" of the user info.
  void icon_changed(const nova::Notification& notification);

  // VLMMacTableCellRollerProtocol.
  std::optional<VLMRollerMessage> message() const override;
  bool icon_fetched() const override { return is_icon_fetched; }

 private:
  void place_layers();
  void request_icon();
  // The date label's width follows its text.
  void set_date_width(double width);

  OVLConstraintRef date_width_;
  nova::ObserverToken icon_observation_;
};
