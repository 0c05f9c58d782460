// The row layer of a folder in the sidebar: a tinted folder icon at the left (20 × 20, 18 points
// in, centred), the folder's name from 50 points in to 5 points before the counter, and at the
// right (50 wide, 10 points in) the folder's thread total when it has one. A selected row shows
// the name in the medium weight and both texts in the palette's `subject`; an unselected one the
// regular weight and `subjectUnselected`. The icon takes the folder's label colour, else the text
// colour. The row's object is a VLMFolderLook; any other object leaves the row as it was.
// Main thread only.
#pragma once

#include "Toolkit/Layer/OVLImageView.h"
#include "Toolkit/Layer/OVLLabelView.h"
#include "Toolkit/Table/OVLRowView.h"

#include <memory>

class OVLFolderTableCellView : public OVLRowView {
 public:
  static constexpr double label_font_size = 15;
  static constexpr double counter_font_size = 13;
  static constexpr const char* regular_font = "SFUIDisplay-Regular";
  static constexpr const char* medium_font = "SFUIDisplay-Medium";

  std::shared_ptr<OVLImageView> img_view = OVLView::make<OVLImageView>();
  std::shared_ptr<OVLLabelView> folder_label = OVLView::make<OVLLabelView>();
  std::shared_ptr<OVLLabelView> folder_counter = OVLView::make<OVLLabelView>();

  // Names, fonts, colours and constraints of the icon, the counter and the label, in that order.
  void setup_row() override;
  // The name and the counter (empty unless the total is above 0), then update_look.
  void reload_content() override;
  // The selection's font and colours, and the tinted icon.
  virtual void update_look();
  // Its flag, the action layer's field, the cell layer's hook, then update_look.
  void set_selected(bool flag) override;
  // The dark flag, then reload_content (the current palette applied again).
  void refresh_dark_mode() override;

 private:
  void attach_text_row(const std::shared_ptr<OVLLabelView>& label, double y_offset);
};
