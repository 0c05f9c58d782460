/*
 * Shows the sending account in a layer button and turns a menu choice into a new sender for the
 * message. Accounts are read through a list monitor; opening a message, choosing a menu item and
 * losing the current account all end in select_account, which updates the button, then the
 * message, then starts the editor's signature change. current_account ties these together: it
 * fills the button, is left out of the menu and tells select_account when there is nothing to do.
 * The row must be owned by a shared pointer, since it hands out references to itself.
 */
#include "Composer/Sender/VLMComposerSenderPopUpBtnViewController.h"

#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Sender/VLMComposerStoreRead.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Data/Stack.h"
#include "Platform/Layer/Host.h"
#include "Platform/Layer/Image.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Queries/VLMAccountQueryUtility.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"
#include "Toolkit/Layer/OVLAccessibility.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"
#include "Toolkit/Layer/OVLNSControllerView.h"

#include <giomm/menu.h>
#include <giomm/menuitem.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/widget.h>

#include <utility>

namespace {

constexpr double row_scale_without_window = 2.0;

// Copies the values out of the stored row, so they can be used after the read has ended; the
// reference is resolved again in later reads.
VLMComposerSenderPopUpBtnViewController::SenderAccount sender_account_of(const VLMAccount& account) {
  return {VLMShadowRef<VLMAccount>(account), account.zguid(), account.mail()};
}

// The account's picture as a layer image drawn at the button's picture size.
std::shared_ptr<const nova::layer::Image> picture_of(const VLMAccount& account) {
  const auto image = VLMAccountUtility::account_image(account);
  if (!image || image->width <= 0 || image->height <= 0) return nullptr;
  // The scale comes from the width alone: an image 48 pixels wide gets 48 / 24 = 2 and is drawn 24
  // points wide. The check above keeps empty images from giving a scale of zero.
  const double scale = image->width / OVLComposerAccountButtonView::picture_size;
  return nova::layer::Image::from_rgba(image->width, image->height, image->pixels, scale);
}

}  // namespace

std::shared_ptr<VLMComposerSenderPopUpBtnViewController> VLMComposerSenderPopUpBtnViewController::make(
    std::weak_ptr<VLMViewController> composer) {
  auto row = std::make_shared<VLMComposerSenderPopUpBtnViewController>();
  // A composer that is gone or of another type leaves this empty; select_account then still
  // changes the message but starts no signature change.
  row->composer_sender_pop_up_delegatex = std::dynamic_pointer_cast<VLMComposerViewController>(composer.lock());
  return row;
}

VLMComposerSenderPopUpBtnViewController::~VLMComposerSenderPopUpBtnViewController() {
  // The monitor was given a plain pointer to this row, so it must be taken back before the row
  // goes away.
  if (monitor_ && observing_) monitor_->remove_observer(this);
}

std::shared_ptr<VLMComposerSenderPopUpBtnViewController> VLMComposerSenderPopUpBtnViewController::shared_self() {
  return std::static_pointer_cast<VLMComposerSenderPopUpBtnViewController>(shared_from_this());
}

const std::shared_ptr<OVLComposerAccountButtonView>& VLMComposerSenderPopUpBtnViewController::composer_account_drop_btn() {
  if (!composer_account_drop_btn_) composer_account_drop_btn_ = OVLView::make<OVLComposerAccountButtonView>();
  return composer_account_drop_btn_;
}

const std::shared_ptr<nova::data::ListMonitor>& VLMComposerSenderPopUpBtnViewController::monitor() {
  if (!monitor_) {
    // Without a default stack the monitor stays null, and the next call tries again.
    if (auto stack = nova::data::Stack::default_stack()) {
      const VLMFetchClauses clauses =
          VLMAccountQueryUtility::accounts_chain(false, account_type::none, account_state::enabled, std::nullopt);
      monitor_ = nova::data::ListMonitor::make(stack, clauses.request(VLMAccount::entity()));
    }
  }
  return monitor_;
}

std::vector<VLMComposerSenderPopUpBtnViewController::SenderAccount> VLMComposerSenderPopUpBtnViewController::accounts() {
  std::vector<SenderAccount> listed;
  const auto& accounts = monitor();
  if (!accounts) return listed;
  try {
    accounts->read_rows(0, accounts->count(), [&](std::vector<nova::data::Object>& rows) {
      for (const nova::data::Object& row : rows)
        if (const VLMAccount account = VLMAccount::cast(row)) listed.push_back(sender_account_of(account));
    });
  } catch (const std::exception& error) {
    // A failed read is only logged. The caller gets the accounts gathered before the failure,
    // possibly none.
    log_error(std::string("sender pop-up accounts ") + error.what());
  }
  return listed;
}

const std::shared_ptr<OVLNSViewController>& VLMComposerSenderPopUpBtnViewController::layer_controller() {
  if (!layer_controller_) layer_controller_ = std::make_shared<OVLNSViewController>();
  return layer_controller_;
}

const std::shared_ptr<Gio::SimpleActionGroup>& VLMComposerSenderPopUpBtnViewController::menu_actions() {
  if (!menu_actions_) {
    menu_actions_ = Gio::SimpleActionGroup::create();
    // The row owns the action group, and the group owns this handler; a strong reference here
    // would be a cycle that keeps the row alive.
    const std::weak_ptr<VLMComposerSenderPopUpBtnViewController> weak = shared_self();
    menu_actions_->add_action_with_parameter(change_account_action, Glib::VariantType("i"),
                                             [weak](const Glib::VariantBase& target) {
                                               auto self = weak.lock();
                                               // A missing target, or one that is not a 32-bit
                                               // integer, is ignored before the cast below.
                                               if (!self || !target.gobj() || !target.is_of_type(Glib::VariantType("i")))
                                                 return;
                                               self->change_account(
                                                   Glib::VariantBase::cast_dynamic<Glib::Variant<gint32>>(target).get());
                                             });
  }
  return menu_actions_;
}

// ---- The row ------------------------------------------------------------------------------------

void VLMComposerSenderPopUpBtnViewController::setup_view() {
  auto* root = dynamic_cast<VLMControllerView*>(&view());
  if (!root) return;
  const auto& layers = layer_controller();
  add_child(layers);
  Gtk::Widget& host = layers->view();
  // The pop-up is a layer: to screen readers its host is the "From" button, telling the sender.
  if (auto* layer_host = layers->host_view()) {
    ovl_accessibility::set_role(*layer_host, GTK_ACCESSIBLE_ROLE_BUTTON);
    gtk_accessible_update_property(GTK_ACCESSIBLE(layer_host->gobj()), GTK_ACCESSIBLE_PROPERTY_HAS_POPUP, TRUE, -1);
  }
  root->add_subview(host);
  fill_superview(host);
  // Menu items name their action as "sender.change_account"; widgets below the root find the group
  // by looking up the widget tree.
  root->insert_action_group(action_group, menu_actions());
  add_account_button();
}

void VLMComposerSenderPopUpBtnViewController::add_account_button() {
  // Nothing is added while the layer controller has no host layer.
  const auto& root = layer_controller()->my_host_layer;
  if (!root) return;
  const auto& button = composer_account_drop_btn();
  auto host = root->nsview.lock();
  button->nsview = host;
  button->set_nsview_recursively(host);
  const auto scale = host ? host->window_scale() : std::nullopt;
  button->set_contents_scale(scale.value_or(row_scale_without_window));
  button->dark_mode = button->is_dark_mode();
  root->add_sub_view(button);
  fill_superlayer(*button);
  // Fills the button even if no message has been set yet; it then reads "Unknown".
  update_account_button();
}

void VLMComposerSenderPopUpBtnViewController::update_account_button() {
  const auto& button = composer_account_drop_btn();
  // Empty both without an account and for an account that has no mail.
  const std::optional<std::string> mail = current_account ? current_account->mail : std::nullopt;
  button->account_composer_label()->text_layer->set_text(mail ? *mail : vlm_localized("Unknown"));
  if (auto* host = layer_controller()->host_view()) {
    ovl_accessibility::announce(*host, vlm_localized("From"), mail ? *mail : vlm_localized("Unknown"));
  }
  std::shared_ptr<const nova::layer::Image> picture;
  if (current_account) {
    // The picture is read afresh from the stored account. If that account was deleted the result
    // is null, and setting null below clears the previous picture instead of leaving it beside a
    // new mail.
    picture = vlm_composer_read_store("sender pop-up", [&](nova::data::Transaction& t) -> std::shared_ptr<const nova::layer::Image> {
      const VLMAccount account = current_account->account.in(t);
      return account ? picture_of(account) : nullptr;
    });
  }
  button->account_composer_image_view()->set_contents(picture);
}

// ---- The message's sender -----------------------------------------------------------------------

void VLMComposerSenderPopUpBtnViewController::set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) {
  // The base class must keep the message first, because select_account reads it back through
  // composer_message().
  VLMComposerBaseViewController::set_composer_message(message);
  // This method can run more than once; the flag makes the row register a single time and tells
  // the destructor whether to unregister.
  if (const auto& accounts = monitor(); accounts && !observing_) {
    accounts->add_observer(this);
    observing_ = true;
  }
  composer_account_drop_btn()->popupbtn_delegatex = shared_self();
  if (!message) return;
  const std::vector<SenderAccount> listed = accounts();
  if (listed.empty()) return;
  const auto& shadow = message->sender().account_shadow;
  std::optional<SenderAccount> chosen;
  for (const SenderAccount& account : listed) {
    // Matched by exact mail, not by stored identity, and the first match in list order wins.
    if (shadow && account.mail && *account.mail == shadow->mail) {
      chosen = account;
      break;
    }
  }
  // select_account writes to the message only when its sender differs from the one built from this
  // account, so opening a message with a matching sender does not mark it modified.
  select_account(chosen ? chosen : listed.front());
}

void VLMComposerSenderPopUpBtnViewController::select_account(const std::optional<SenderAccount>& account) {
  if (!account || !account->account) return;
  if (current_account && current_account->account.id() == account->account.id()) return;
  const std::optional<std::string> current_mail = current_account ? current_account->mail : std::nullopt;
  // Equal mails count as the same sender even for different accounts. Two missing mails are equal
  // too, so an account without a mail is not taken while none is selected.
  if (account->mail == current_mail) return;
  current_account = account;
  // The button changes before the message is looked at, so it shows the choice even when there is
  // no message yet.
  update_account_button();

  const auto& message = composer_message();
  if (!message) return;
  const std::optional<VLMComposerRenderSender> sender =
      vlm_composer_read_store("sender pop-up", [&](nova::data::Transaction& t) -> std::optional<VLMComposerRenderSender> {
        const VLMAccount stored = account->account.in(t);
        // The account may have been deleted since it was listed; the button has changed by then,
        // but the message keeps its sender.
        if (!stored) return std::nullopt;
        return VLMComposerRenderSender::with_account(stored);
      });
  if (!sender || message->sender() == *sender) return;
  const auto& before = message->sender().account_shadow;
  // Copied before set_sender replaces the sender it is read from; the composer needs the former
  // account once the signature change ends.
  const VLMShadowRef<VLMAccount> previous = before ? before->account : VLMShadowRef<VLMAccount>();
  message->set_sender(*sender);
  message->mark_modified();
  const auto composer = composer_sender_pop_up_delegatex.lock();
  // Without a composer or an editor the message keeps its new sender, but the signature is not
  // swapped and editor_did_change_sender is not called.
  if (!composer) return;
  const auto editor = composer->editor_view_controller();
  if (!editor) return;
  const std::weak_ptr<VLMComposerViewController> weak = composer;
  const VLMShadowRef<VLMAccount> chosen = account->account;
  // The callback holds copies and a weak composer, not this row, so it may finish after the row is
  // gone. An error is passed on to the composer, not handled here.
  editor->change_signature(chosen, [weak, chosen, previous](const std::optional<VLMError>& error) {
    if (auto alive = weak.lock()) alive->editor_did_change_sender(error, chosen, previous);
  });
}

void VLMComposerSenderPopUpBtnViewController::show_account(const VLMShadowRef<VLMAccount>& account) {
  // Sets current_account directly instead of using select_account, which would write the message
  // and change the signature. An account no longer stored leaves it empty, and the button reads
  // "Unknown".
  current_account = vlm_composer_read_store("sender pop-up", [&](nova::data::Transaction& t) -> std::optional<SenderAccount> {
    const VLMAccount stored = account.in(t);
    if (!stored) return std::nullopt;
    return sender_account_of(stored);
  });
  update_account_button();
}

void VLMComposerSenderPopUpBtnViewController::keep_sender_valid() {
  const std::vector<SenderAccount> listed = accounts();
  if (current_account) {
    for (const SenderAccount& account : listed)
      if (account.account.id() == current_account->account.id()) return;
  }
  // An empty list, which a failed read can also give, leaves the current sender in place.
  if (!listed.empty()) select_account(listed.front());
}

// ---- The menu -----------------------------------------------------------------------------------

std::shared_ptr<Gio::Menu> VLMComposerSenderPopUpBtnViewController::build_account_menu() {
  auto menu = Gio::Menu::create();
  // Cleared and refilled together with the menu, so an item's target is its position in this list.
  menu_accounts_.clear();
  const std::optional<std::string> current_mail = current_account ? current_account->mail : std::nullopt;
  for (const SenderAccount& account : accounts()) {
    if (!account.mail) continue;
    if (account.mail == current_mail) continue;
    auto item = Gio::MenuItem::create(*account.mail, "");
    item->set_action_and_target(std::string(action_group) + "." + change_account_action,
                                Glib::Variant<gint32>::create(static_cast<gint32>(menu_accounts_.size())));
    menu->append_item(item);
    menu_accounts_.push_back(account);
  }
  return menu;
}

// Built anew for each request, so the menu follows the current list and sender.
std::shared_ptr<Gio::MenuModel> VLMComposerSenderPopUpBtnViewController::popup_menu() { return build_account_menu(); }

void VLMComposerSenderPopUpBtnViewController::change_account(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= menu_accounts_.size()) return;
  // A copy, so the choice stays valid even if the menu list is rebuilt while the sender changes.
  const SenderAccount chosen = menu_accounts_[static_cast<std::size_t>(index)];
  select_account(chosen);
}

// ---- The list of accounts -----------------------------------------------------------------------

void VLMComposerSenderPopUpBtnViewController::did_insert_object(nova::data::ListMonitor&, nova::data::ObjectId,
                                                                std::size_t) {
  // Only noted here; the accounts are read once, when list_did_change reports the whole change.
  list_changed_ = true;
}

void VLMComposerSenderPopUpBtnViewController::did_delete_object(nova::data::ListMonitor&, nova::data::ObjectId,
                                                                std::size_t) {
  list_changed_ = true;
}

void VLMComposerSenderPopUpBtnViewController::list_did_change(nova::data::ListMonitor&) {
  // Changes without an insertion or deletion, such as an edited account, cannot remove the sender
  // from the list and need no new read.
  if (!list_changed_) return;
  // Reset before the check, so that a change reported while it runs is noted again.
  list_changed_ = false;
  keep_sender_valid();
}

// Checks regardless of list_changed_, which only insertions and deletions set.
void VLMComposerSenderPopUpBtnViewController::list_did_refetch(nova::data::ListMonitor&) { keep_sender_valid(); }
