/*
 * Shows one account in a sheet where its name and picture can be edited. setup_view builds the
 * widgets and ends with start, which fills them from the store when an account is set. A newly
 * chosen picture is only held in shown_image and marked by updated_image. Nothing leaves the sheet
 * until save, which hands an update to the delegate and closes the sheet; cancel closes it without
 * sending one.
 */
#include "Preferences/Accounts/VLMPrefAccountDetailViewController.h"

#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Data/Stack.h"
#include "Platform/UI/DisplayCss.h"
#include "Platform/UI/FileChooser.h"
#include "Preferences/Accounts/VLMAccountPicture.h"
#include "Preferences/Accounts/VLMPermissionsPage.h"
#include "Preferences/Accounts/VLMPrefImageTexture.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Entities/VLMEntities.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMLabel.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/picture.h>

namespace {

// A function-local static, made on first use and shared by every sheet. While it is empty,
// image_click falls back to the desktop's file dialog.
VLMPrefAccountDetailViewController::PictureChooser& picture_chooser() {
  static VLMPrefAccountDetailViewController::PictureChooser chooser;
  return chooser;
}

void desktop_picture_chooser(Gtk::Window* parent, std::function<void(std::optional<std::string>)> answer) {
  nova::ui::FileChooserOptions options;
  options.title = vlm_localized("Choose a Picture");
  options.filters.push_back({vlm_localized("Images"), {}, {"image/png", "image/jpeg", "image/gif", "image/bmp", "image/tiff"}});
  // An empty list of paths becomes no path, which picture_chosen ignores; of several paths only
  // the first counts.
  nova::ui::choose_files(options, parent, [answer = std::move(answer)](std::vector<std::string> paths) {
    answer(paths.empty() ? std::nullopt : std::optional<std::string>(paths.front()));
  });
}

void install_detail_style() {
  // The radius is half of the button's 48-pixel side, which makes it round.
  nova::ui::install_display_css(
      ".vlm-detail-picture { border-radius: 24px; border: 1px solid rgba(0,0,0,0.2); padding: 0; }");
}

void place(Gtk::Widget& view, double left, double top, double width, double height) {
  pin_left(view, left);
  pin_top(view, top);
  pin_width(view, width);
  pin_height(view, height);
}

Gtk::Label* right_aligned_label(const char* text) {
  Gtk::Label* label = make_label();
  label->set_text(vlm_localized(text));
  label->set_xalign(1);
  return label;
}

}  // namespace

VLMPrefAccountDetailViewController::VLMPrefAccountDetailViewController() {
  set_preferred_content_size(VLMSize{400, 230});
}

VLMPrefAccountDetailViewController::~VLMPrefAccountDetailViewController() = default;

void VLMPrefAccountDetailViewController::set_picture_chooser(PictureChooser chooser) {
  picture_chooser() = std::move(chooser);
}

void VLMPrefAccountDetailViewController::setup_view() {
  install_detail_style();
  // The reference form of dynamic_cast throws std::bad_cast when the view is of another kind.
  auto& root = dynamic_cast<VLMControllerView&>(view());
  root.set_size_request(400, 230);

  name_icon_label = right_aligned_label("Icon:");
  root.add_subview(*name_icon_label);
  place(*name_icon_label, 20, 35, 55, 24);

  image_btn = Gtk::make_managed<Gtk::Button>();
  image_btn->set_has_frame(false);
  image_btn->add_css_class("vlm-detail-picture");
  image_btn->set_overflow(Gtk::Overflow::HIDDEN);
  image_view = Gtk::make_managed<Gtk::Picture>();
  image_view->set_content_fit(Gtk::ContentFit::CONTAIN);
  image_btn->set_child(*image_view);
  image_btn->signal_clicked().connect([this] { image_click(); });
  root.add_subview(*image_btn);
  place(*image_btn, 90, 20, 48, 48);

  name_label = right_aligned_label("Name:");
  root.add_subview(*name_label);
  place(*name_label, 20, 86, 55, 24);

  name_edit = Gtk::make_managed<Gtk::Entry>();
  root.add_subview(*name_edit);
  place(*name_edit, 90, 84, 260, 24);

  mail_label = right_aligned_label("Email:");
  root.add_subview(*mail_label);
  place(*mail_label, 20, 118, 55, 24);

  mail_edit = make_label();
  mail_edit->set_selectable(true);
  mail_edit->set_xalign(0);
  root.add_subview(*mail_edit);
  place(*mail_edit, 90, 118, 260, 24);

  manage_tokens = Gtk::make_managed<Gtk::Button>(vlm_localized("Manage tokens"));
  manage_tokens->signal_clicked().connect([this] { manage_tokens_click(); });
  root.add_subview(*manage_tokens);
  place(*manage_tokens, 90, 144, 120, 24);

  save_btn = Gtk::make_managed<Gtk::Button>(vlm_localized("Save"));
  save_btn->signal_clicked().connect([this] { save(); });
  root.add_subview(*save_btn);
  pin_right(*save_btn, 49);
  pin_bottom(*save_btn, 20);
  pin_width(*save_btn, 60);
  pin_height(*save_btn, 24);

  cancel_btn = Gtk::make_managed<Gtk::Button>(vlm_localized("Cancel"));
  cancel_btn->signal_clicked().connect([this] { cancel(); });
  root.add_subview(*cancel_btn);
  // Save covers 49 to 109 from the right edge, so 115 leaves a gap of 6 between the two buttons.
  pin_right(*cancel_btn, 115);
  pin_bottom(*cancel_btn, 20);
  pin_width(*cancel_btn, 60);
  pin_height(*cancel_btn, 24);

  // Comes last because show_account returns without filling anything while name_edit is null.
  start();
}

void VLMPrefAccountDetailViewController::start() {
  VLMViewController::start();
  if (account) show_account(*account);
}

// The image and the strings are taken out during the read and the widgets are set after it, so the
// stored account is not used beyond its transaction. An account the reference no longer finds
// leaves both texts blank and the image null.
void VLMPrefAccountDetailViewController::show_account(const VLMAccountRef& ref) {
  auto stack = nova::data::Stack::default_stack();
  if (!stack || !name_edit) return;
  std::shared_ptr<const VLMImage> image;
  std::string name, mail;
  stack->perform_read([&](nova::data::Transaction& t) {
    VLMAccount stored = ref.in(t);
    if (!stored) return;
    image = VLMAccountUtility::account_image(stored);
    name = stored.name().value_or("");
    mail = stored.mail().value_or("");
  });
  set_shown_image(std::move(image));
  name_edit->set_text(name);
  mail_edit->set_text(mail);
}

// Leaves updated_image alone, because showing the stored picture is no change by the user;
// picture_chosen sets the flag itself.
void VLMPrefAccountDetailViewController::set_shown_image(std::shared_ptr<const VLMImage> image) {
  shown_image = std::move(image);
  if (image_view) image_view->set_paintable(vlm_pref_texture(shown_image));
}

void VLMPrefAccountDetailViewController::image_click() {
  Gtk::Window* parent = window();
  if (!parent) return;
  // The answer may come after the sheet has gone. The weak pointer neither keeps the sheet alive
  // nor lets the callback reach a destroyed one.
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  auto answer = [weak](std::optional<std::string> path) {
    if (auto sheet = std::static_pointer_cast<VLMPrefAccountDetailViewController>(weak.lock())) {
      sheet->picture_chosen(path);
    }
  };
  if (picture_chooser()) {
    picture_chooser()(parent, answer);
  } else {
    desktop_picture_chooser(parent, answer);
  }
}

void VLMPrefAccountDetailViewController::picture_chosen(const std::optional<std::string>& path) {
  if (!path) return;
  auto picture = vlm_account_picture_from_file(*path);
  // A file that gives no picture leaves the shown image and updated_image as they were.
  if (!picture) return;
  set_shown_image(std::move(picture));
  updated_image = true;
}

void VLMPrefAccountDetailViewController::manage_tokens_click() {
  if (auto url = VLMPermissionsPage::configured_url()) VLMPresenterUtility::open_link(*url);
}

void VLMPrefAccountDetailViewController::save() {
  auto update = std::make_shared<VLMAccountDetailUpdate>();
  if (account) update->account = *account;
  update->name = name_edit ? std::string(name_edit->get_text()) : std::string();
  // Without a newly chosen picture the shown one is not put in the update, so the listener does
  // not receive the stored image as if it were new.
  if (updated_image) update->image = shown_image;
  // When the listener is gone the update is dropped, and the sheet still closes.
  if (auto listener = account_detail_delegatex.lock()) listener->account_detail_saved(update);
  VLMPresenterUtility::dismiss(shared_from_this());
}

void VLMPrefAccountDetailViewController::cancel() { VLMPresenterUtility::dismiss(shared_from_this()); }
