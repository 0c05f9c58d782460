// One row of the Organize table, one folder: its colour well (a user label) or its icon (any
// other folder) at the left, its name (editable for a user label only, grey for the others) and
// its "shown in the sidebar" box at the right. The user's edits go to the table through
// organize_folder_cell_delegatex. Main thread only.
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "Accounts/Palette/VLMGmailPalette.h"
#include "Preferences/Organize/VLMPrefOrganizeTableCellViewProtocol.h"
#include "Toolkit/WidgetTables/VLMTableCellView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class CheckButton;
class EditableLabel;
class Image;
}  // namespace Gtk
class VLMGmailColorWell;

class VLMPrefOrganizeTableCellView : public VLMTableCellView {
 public:
  VLMPrefOrganizeTableCellView();
  ~VLMPrefOrganizeTableCellView() override;

  std::weak_ptr<VLMPrefOrganizeTableCellViewProtocol> organize_folder_cell_delegatex;
  Gtk::EditableLabel* name_field;
  Gtk::CheckButton* show_btn;
  VLMGmailColorWell* folder_color_wheel;
  Gtk::Image* folder_image;

  // Shows the folder (a store handle, valid during the call).
  void set_object(const std::any& object) override;
  // The well's choice: a user label takes the colour.
  void color_chosen(const VLMGmailPalette::Entry& color);
  // The name field's edit ended: a name that differs from the shown one (white space at either
  // end aside) is handed on exactly as typed.
  void end_editing();
  // The box: the folder's visibility toggled (1 becomes 0, anything else 1).
  void show_folder();

  // What the cell shows now (tests).
  bool user_label() const { return user_label_; }
  const std::string& display_name() const { return display_name_; }

 private:
  std::optional<VLMFolderRef> folder_;
  std::string display_name_;
  std::int16_t visible_ = 0;
  bool user_label_ = false;
  bool filling_ = false;
};
