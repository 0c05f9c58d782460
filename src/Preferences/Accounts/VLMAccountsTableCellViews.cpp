/*
 * Builds the cells of the accounts table and fills them from a row's object. The constructors
 * create and pin the widgets once; set_object then reads the account through row_account and
 * updates them. The checkbox cell keeps only the account's id, because the handle is valid just
 * during the call, and uses it later when the user toggles the box. The toggle is passed to the
 * delegate; nothing is written to the store here.
 */
#include "Preferences/Accounts/VLMAccountsTableCellViews.h"

#include "Platform/UI/DisplayCss.h"
#include "Platform/UI/Resources.h"
#include "Preferences/Accounts/VLMPrefImageTexture.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Toolkit/Helpers/VLMLabel.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/picture.h>

namespace {

VLMAccount row_account(const std::any& object) {
  // The pointer form of any_cast gives null instead of throwing when the object is empty or holds
  // another type.
  const auto* handle = std::any_cast<nova::data::Object>(&object);
  return handle ? VLMAccount::cast(*handle) : VLMAccount();
}

// The round picture with its thin border at 20 % black.
void install_account_icon_style() {
  // The radius is half of the 32-pixel side pinned below, so the square becomes a circle.
  nova::ui::install_display_css(".vlm-account-icon { border-radius: 16px; border: 1px solid rgba(0,0,0,0.2); }");
}

}  // namespace

VLMAccountsImageTableCellView::VLMAccountsImageTableCellView() : name_icon(Gtk::make_managed<Gtk::Picture>()) {
  install_account_icon_style();
  name_icon->add_css_class("vlm-account-icon");
  name_icon->set_overflow(Gtk::Overflow::HIDDEN);
  name_icon->set_content_fit(Gtk::ContentFit::COVER);
  // Stands in until an account is set. For a row without one set_object returns early, so whatever
  // was shown before stays.
  name_icon->set_paintable(nova::ui::image_named("velnova_icon"));
  add_subview(*name_icon);
  pin_left(*name_icon, 10);
  center_y_in_superview(*name_icon);
  pin_width(*name_icon, 32);
  pin_height(*name_icon, 32);
}

VLMAccountsImageTableCellView::~VLMAccountsImageTableCellView() = default;

void VLMAccountsImageTableCellView::set_object(const std::any& object) {
  VLMTableCellView::set_object(object);
  VLMAccount account = row_account(object);
  if (!account) return;
  name_icon->set_paintable(vlm_pref_texture(VLMAccountUtility::account_image(account)));
}

VLMAccountsTableCellView::VLMAccountsTableCellView() : name_field(make_label_with_point_size(14)) {
  name_field->set_ellipsize(Pango::EllipsizeMode::END);
  add_subview(*name_field);
  pin_left(*name_field, 10);
  pin_right(*name_field, 10);
  center_y_in_superview(*name_field);
  pin_height(*name_field, 20);
}

VLMAccountsTableCellView::~VLMAccountsTableCellView() = default;

void VLMAccountsTableCellView::set_object(const std::any& object) {
  VLMTableCellView::set_object(object);
  VLMAccount account = row_account(object);
  name_field->set_text(account ? account.mail().value_or("") : "");
}

VLMAccountsNotificationsTableCellView::VLMAccountsNotificationsTableCellView()
    : noty_btn(Gtk::make_managed<Gtk::CheckButton>()) {
  add_subview(*noty_btn);
  pin_right(*noty_btn, 20);
  center_y_in_superview(*noty_btn);
  pin_width(*noty_btn, 30);
  pin_height(*noty_btn, 20);
  // set_active in set_object emits this signal just as a click does; filling_ keeps filling a row
  // from being passed on as the user's wish.
  noty_btn->signal_toggled().connect([this] {
    if (!filling_) toggle_push();
  });
}

VLMAccountsNotificationsTableCellView::~VLMAccountsNotificationsTableCellView() = default;

void VLMAccountsNotificationsTableCellView::set_object(const std::any& object) {
  VLMTableCellView::set_object(object);
  VLMAccount account = row_account(object);
  // Cleared first, so that a row without an account leaves no earlier id for toggle_push to act
  // on.
  account_.reset();
  if (!account) return;
  account_ = account.object_id();
  filling_ = true;
  noty_btn->set_active(account.pushState() != static_cast<std::int16_t>(push_condition::p_none));
  filling_ = false;
}

void VLMAccountsNotificationsTableCellView::toggle_push() {
  if (!account_) return;
  if (auto delegate = noty_delegatex.lock()) delegate->switch_push(*account_, noty_btn->get_active());
}
