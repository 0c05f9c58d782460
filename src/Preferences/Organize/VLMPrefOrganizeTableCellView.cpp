/*
 * Lays out one folder row, fills it from a store handle and passes the user's edits to the table.
 * set_object writes the widgets and keeps the folder's reference, name, visibility and kind, which
 * the edit handlers check or compare with later. While it writes, filling_ is set, so the widgets'
 * own signals are not taken for edits. The handlers change nothing in the store themselves; they
 * call the table through a weak pointer.
 */
#include "Preferences/Organize/VLMPrefOrganizeTableCellView.h"

#include "Accounts/Palette/VLMFolderColor.h"
#include "Core/Caches/VLMImage.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/Data/Stack.h"
#include "Platform/UI/Resources.h"
#include "Preferences/Accounts/VLMPrefImageTexture.h"
#include "Preferences/Organize/VLMGmailColorWell.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Folders/VLMFolderUtility.h"
#include "Toolkit/Appearance/VLMDarkMode.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <glibmm/main.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/editablelabel.h>
#include <gtkmm/image.h>

namespace {

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(blanks);
  // A text of blanks alone gives an empty string. For "  Work " first is 2 and last is 5, so 4
  // characters are kept: "Work".
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// The folder's icon, filled light grey in the dark appearance.
Glib::RefPtr<Gdk::Paintable> folder_icon(const std::string& name) {
  // The light appearance uses the named image as it is. The dark one needs the image's data, which
  // is decoded and tinted; a name without data gives an empty icon.
  if (!VLMDarkMode::dark_flag()) return nova::ui::image_named(name);
  auto data = nova::ui::image_data_named(name);
  if (!data) return {};
  auto tinted = VLMAttachmentUtility::tint_image(VLMImage::decode(*data), nova::Color{0.83, 0.83, 0.83, 1});
  return vlm_pref_texture(tinted);
}

}  // namespace

VLMPrefOrganizeTableCellView::VLMPrefOrganizeTableCellView()
    : name_field(Gtk::make_managed<Gtk::EditableLabel>()),
      show_btn(Gtk::make_managed<Gtk::CheckButton>()),
      folder_color_wheel(Gtk::make_managed<VLMGmailColorWell>()),
      folder_image(Gtk::make_managed<Gtk::Image>()) {
  // The well and the icon take the same 16-point square at the left; set_object shows one and
  // hides the other.
  for (Gtk::Widget* view : {static_cast<Gtk::Widget*>(folder_color_wheel), static_cast<Gtk::Widget*>(folder_image)}) {
    add_subview(*view);
    pin_left(*view, 10);
    center_y_in_superview(*view);
    pin_width(*view, 16);
    pin_height(*view, 16);
  }
  folder_image->set_pixel_size(16);
  add_subview(*show_btn);
  pin_right(*show_btn, 10);
  center_y_in_superview(*show_btn);
  pin_width(*show_btn, 30);
  pin_height(*show_btn, 20);
  add_subview(*name_field);
  pin_left(*name_field, 40);
  place_left_of(*name_field, *show_btn, 10);
  pin_height(*name_field, 20);
  center_y_in_superview(*name_field);

  // The toggled signal also comes when set_object ticks or clears the box, hence the test of
  // filling_.
  show_btn->signal_toggled().connect([this] {
    if (!filling_) show_folder();
  });
  // The editing property changes at the start and at the end of an edit; get_editing() is false at
  // the end, the one that counts here.
  name_field->property_editing().signal_changed().connect([this] {
    if (!filling_ && !name_field->get_editing()) end_editing();
  });
  folder_color_wheel->gmail_color_well_delegatex = [this](const VLMGmailPalette::Entry& color) { color_chosen(color); };
}

VLMPrefOrganizeTableCellView::~VLMPrefOrganizeTableCellView() = default;

void VLMPrefOrganizeTableCellView::set_object(const std::any& object) {
  VLMTableCellView::set_object(object);
  const auto* handle = std::any_cast<nova::data::Object>(&object);
  VLMFolder folder = handle ? VLMFolder::cast(*handle) : VLMFolder();
  // An object that is not a folder leaves the row's contents and folder_ as they were.
  if (!folder) return;
  // Must stay set until the last widget is written: stop_editing and set_active below raise the
  // signals that otherwise call end_editing and show_folder.
  filling_ = true;
  folder_ = VLMFolderRef(folder);
  user_label_ = folder.folderType() == raw_value(folder_type::generic);
  display_name_ = VLMFolderUtility::folder_name(folder);
  visible_ = folder.folder_visible();
  // An edit still open when the row is filled again is dropped without being committed, so its
  // text cannot end up under another folder's name.
  if (name_field->get_editing()) name_field->stop_editing(false);
  name_field->set_text(display_name_);
  name_field->set_editable(user_label_);
  if (user_label_) {
    name_field->remove_css_class("dim-label");
  } else {
    name_field->add_css_class("dim-label");
  }
  show_btn->set_active(visible_ == 1);
  ::show(*folder_color_wheel, user_label_);
  ::hide(*folder_image, user_label_);
  if (user_label_) {
    folder_color_wheel->set_gmail_color(VLMFolderUtility::folder_color(folder));
  } else {
    folder_image->set(folder_icon(VLMFolderUtility::folder_icon_name(folder)));
  }
  filling_ = false;
}

void VLMPrefOrganizeTableCellView::color_chosen(const VLMGmailPalette::Entry& color) {
  if (!folder_ || !user_label_ || !color) return;
  if (auto table = organize_folder_cell_delegatex.lock()) table->change_folder_color(*folder_, color);
}

void VLMPrefOrganizeTableCellView::end_editing() {
  if (!folder_ || !user_label_) return;
  const std::string typed = name_field->get_text();
  // Leaving the field without a change ends an edit too, and this comparison keeps it from being
  // sent as a rename.
  if (trimmed(typed) == display_name_) return;
  if (auto table = organize_folder_cell_delegatex.lock()) table->rename_folder(*folder_, typed);
}

void VLMPrefOrganizeTableCellView::show_folder() {
  if (!folder_) return;
  // The stored state, not the one of the last fill: a second click may come before the row has
  // been filled again.
  std::int16_t visible = visible_;
  // visible_ serves as the fallback when there is no stack or the folder is gone from the store.
  if (auto stack = nova::data::Stack::default_stack()) {
    visible = stack->perform_read([&](nova::data::Transaction& t) {
      VLMFolder folder = folder_->in(t);
      return folder ? folder.folder_visible() : visible_;
    });
  }
  const std::int16_t value = visible == 1 ? 0 : 1;
  if (auto table = organize_folder_cell_delegatex.lock()) table->change_folder_visibility(*folder_, value);
}
