// The account detail sheet (400 × 230) over the Accounts pane: the account's picture (a click
// chooses an image file, stretched to 256 × 256), its display name (editable), its mail address
// (selectable), "Manage tokens" (the provider's permissions page in the browser; the sheet stays
// open), and Save and Cancel. Save hands the edit to the listener, which stores it; the sheet
// writes nothing itself. Main thread only.
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "Core/Caches/VLMImage.h"
#include "Preferences/Accounts/VLMPrefAccountDetailViewControllerProtocol.h"
#include "Toolkit/Controllers/VLMViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Button;
class Entry;
class Label;
class Picture;
}  // namespace Gtk

class VLMPrefAccountDetailViewController : public VLMViewController {
 public:
  VLMPrefAccountDetailViewController();
  ~VLMPrefAccountDetailViewController() override;

  // The account shown; set before the sheet is shown.
  std::optional<VLMAccountRef> account;
  // The user chose a new picture.
  bool updated_image = false;
  std::weak_ptr<VLMPrefAccountDetailViewControllerProtocol> account_detail_delegatex;

  Gtk::Button* image_btn = nullptr;
  Gtk::Picture* image_view = nullptr;  // the picture inside image_btn
  Gtk::Label* name_label = nullptr;
  Gtk::Label* name_icon_label = nullptr;
  Gtk::Entry* name_edit = nullptr;
  Gtk::Label* mail_label = nullptr;
  Gtk::Label* mail_edit = nullptr;
  Gtk::Button* manage_tokens = nullptr;
  Gtk::Button* save_btn = nullptr;
  Gtk::Button* cancel_btn = nullptr;

  // The picture the button shows (the stored one, or the one chosen).
  std::shared_ptr<const VLMImage> shown_image;

  void setup_view() override;
  void start() override;
  // The picture, name and mail of the account in the controls.
  void show_account(const VLMAccountRef& account);

  // The controls' actions.
  void image_click();
  // The chooser's answer: the chosen file, or none when it was cancelled.
  void picture_chosen(const std::optional<std::string>& path);
  void manage_tokens_click();
  void save();
  void cancel();

  // How the picture file is asked for: the parent window and the answer. The desktop's file
  // chooser (images only) unless replaced (tests); empty puts it back.
  using PictureChooser = std::function<void(Gtk::Window*, std::function<void(std::optional<std::string>)>)>;
  static void set_picture_chooser(PictureChooser chooser);

 private:
  void set_shown_image(std::shared_ptr<const VLMImage> image);
};
