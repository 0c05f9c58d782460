/*
 * Builds the pane and turns its buttons and the table's edits into operations on op_queue. The
 * chooser decides which account the table lists and where a new label is created. A label edit
 * reads what it needs from the store, fills an operation made by label_change and passes through
 * queue_edit, which starts the spinner. The completion returns to edit_done on the main queue,
 * which shows an error or selects a created label, then stops the spinner. No edit writes to the
 * table's rows directly; they follow the store.
 */
#include "Preferences/Organize/VLMPrefOrganizeViewController.h"

#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Preferences/Organize/VLMPrefOrganizeChooseAccountViewController.h"
#include "Preferences/Organize/VLMPrefOrganizeFoldersViewController.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Folders/VLMGmailLabel.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Sync/Folders/VLMCRUDFoldersConnOperation.h"
#include "Sync/Folders/VLMListFoldersConnOperation.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Errors/VLMErrorUtility.h"
#include "Toolkit/Helpers/VLMSpinner.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

namespace {

Gtk::Button* make_icon_button(const char* icon) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_icon_name(icon);
  return button;
}

// What an edit needs of a folder: its label, its account's shadow and whether it is a user label.
struct FolderEdit {
  // Empty when the stored folder has no label id.
  std::string label_id;
  std::shared_ptr<VLMAccountShadow> shadow;
  VLMAccountRef account;
  bool user_label = false;
};

// Reads everything in a single transaction, so the label, the account and the kind belong to the
// same state of the store. Gives nothing without a stack, or when the folder is gone or has no
// account; the callers then drop the edit silently.
std::optional<FolderEdit> folder_edit(const VLMFolderRef& ref) {
  auto stack = nova::data::Stack::default_stack();
  if (!stack) return std::nullopt;
  return stack->perform_read([&](nova::data::Transaction& t) -> std::optional<FolderEdit> {
    VLMFolder folder = ref.in(t);
    if (!folder) return std::nullopt;
    VLMAccount account = folder.account();
    if (!account) return std::nullopt;
    return FolderEdit{folder.gmailLabelId().value_or(""), VLMAccountShadow::make(account), VLMAccountRef(account),
                      folder.folderType() == raw_value(folder_type::generic)};
  });
}

// Null without a stack or when the account is no longer stored, in which case the callers queue
// nothing.
std::shared_ptr<VLMAccountShadow> account_shadow(const VLMAccountRef& ref) {
  auto stack = nova::data::Stack::default_stack();
  if (!stack) return nullptr;
  return stack->perform_read([&](nova::data::Transaction& t) -> std::shared_ptr<VLMAccountShadow> {
    VLMAccount account = ref.in(t);
    return account ? VLMAccountShadow::make(account) : nullptr;
  });
}

// Sets the kind and the account; the caller adds the rest. An update needs both gmail_label and
// folder_identifier, a create has just the label, and a delete just the identifier.
std::shared_ptr<VLMCRUDFoldersConnOperation> label_change(folder_crud_type kind, std::shared_ptr<VLMAccountShadow> shadow) {
  auto operation = std::make_shared<VLMCRUDFoldersConnOperation>();
  operation->folder_crud = kind;
  operation->account_shadow = std::move(shadow);
  return operation;
}

}  // namespace

VLMPrefOrganizeViewController::VLMPrefOrganizeViewController() { set_preferred_content_size(VLMSize{500, 400}); }

VLMPrefOrganizeViewController::~VLMPrefOrganizeViewController() = default;

VLMPrefOrganizeChooseAccountViewController& VLMPrefOrganizeViewController::choose_account_controller() {
  // Made on first use and connected to the pane at once. shared_from_this needs the pane to be
  // held by a shared_ptr already, so neither this accessor nor folder_controller() can be called
  // from the constructor.
  if (!choose_account_controller_) {
    choose_account_controller_ = std::make_shared<VLMPrefOrganizeChooseAccountViewController>();
    choose_account_controller_->pref_choose_account_delegatex =
        std::static_pointer_cast<VLMPrefOrganizeViewController>(shared_from_this());
  }
  return *choose_account_controller_;
}

VLMPrefOrganizeFoldersViewController& VLMPrefOrganizeViewController::folder_controller() {
  if (!folder_controller_) {
    folder_controller_ = std::make_shared<VLMPrefOrganizeFoldersViewController>();
    // The table's pointer back is weak: the pane owns the controller, and a strong pointer would
    // keep both alive for good.
    folder_controller_->organize_folder_delegatex =
        std::static_pointer_cast<VLMPrefOrganizeViewController>(shared_from_this());
  }
  return *folder_controller_;
}

void VLMPrefOrganizeViewController::setup_view() {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  // Called for their effect: they create the two members that add_child is given next.
  choose_account_controller();
  folder_controller();
  add_child(choose_account_controller_);
  add_child(folder_controller_);

  Gtk::Widget& chooser = choose_account_controller_->view();
  root.add_subview(chooser);
  pin_left(chooser, 20);
  pin_top(chooser, 20);
  pin_right(chooser, 20);
  pin_height(chooser, 30);

  Gtk::Widget& table = folder_controller_->view();
  root.add_subview(table);
  pin_left(table, 20);
  pin_right(table, 20);
  // The chooser ends 50 points from the top (20 + 30), which leaves a gap of 10. At the bottom the
  // buttons reach up to 44 (20 + 24), which leaves 6.
  pin_top(table, 60);
  pin_bottom(table, 50);

  btn_org_add = make_icon_button("list-add-symbolic");
  btn_org_add->signal_clicked().connect([this] { add_folder(); });
  root.add_subview(*btn_org_add);
  pin_left(*btn_org_add, 20);
  pin_bottom(*btn_org_add, 20);
  pin_width(*btn_org_add, 30);
  pin_height(*btn_org_add, 24);

  btn_org_del = make_icon_button("list-remove-symbolic");
  btn_org_del->signal_clicked().connect([this] { remove_folder(); });
  root.add_subview(*btn_org_del);
  // The add button spans 20 to 50, so starting at 49 lets the two buttons overlap by one point.
  pin_left(*btn_org_del, 49);
  align_center_y(*btn_org_del, *btn_org_add, 0);
  pin_width(*btn_org_del, 30);
  pin_height(*btn_org_del, 24);
  // Nothing is selected yet; update_remove_button enables the button once a folder is.
  btn_org_del->set_sensitive(false);

  btn_org_refresh = make_icon_button("view-refresh-symbolic");
  btn_org_refresh->signal_clicked().connect([this] { refresh_folders(); });
  root.add_subview(*btn_org_refresh);
  pin_right(*btn_org_refresh, 20);
  align_center_y(*btn_org_refresh, *btn_org_add, 0);
  pin_width(*btn_org_refresh, 30);
  pin_height(*btn_org_refresh, 24);

  btn_org_progress = Gtk::make_managed<Gtk::Spinner>();
  root.add_subview(*btn_org_progress);
  // The refresh button takes 20 to 50 from the right edge, so the spinner sits 10 points to its
  // left.
  pin_right(*btn_org_progress, 60);
  align_center_y(*btn_org_progress, *btn_org_add, 0);
  pin_width(*btn_org_progress, 16);
  pin_height(*btn_org_progress, 16);
  btn_org_progress->set_visible(false);

  // Comes last, because start() binds the chosen account to the table built above.
  start();
}

void VLMPrefOrganizeViewController::start() {
  VLMViewController::start();
  bind_chosen_account();
}

// The argument is not used: bind_chosen_account asks the chooser for its current selection.
void VLMPrefOrganizeViewController::pref_choose_account_changed(const VLMPrefAccount&) { bind_chosen_account(); }

std::optional<VLMAccountRef> VLMPrefOrganizeViewController::chosen_account() {
  auto chosen = choose_account_controller().selected_account();
  auto stack = nova::data::Stack::default_stack();
  if (!chosen || !stack) return std::nullopt;
  return stack->perform_read([&](nova::data::Transaction& t) -> std::optional<VLMAccountRef> {
    // The chooser's entry carries an object id, which may outlive the account; an id that no
    // longer gives an account counts as no choice.
    VLMAccount account = VLMAccount::cast(t.object(chosen->object_id));
    if (!account) return std::nullopt;
    return VLMAccountRef(account);
  });
}

void VLMPrefOrganizeViewController::bind_chosen_account() {
  // Without a chosen account bind_account is not called, and the table keeps the account it had.
  if (auto account = chosen_account()) folder_controller().bind_account(*account);
}

void VLMPrefOrganizeViewController::rename_folder(const VLMFolderRef& folder, const std::string& name) {
  auto edit = folder_edit(folder);
  if (!edit) return;
  // Only the id and the name are set, so the update carries no colour. There is no test for a user
  // label here: the cell hands on names of user labels only, and another caller has to do the
  // same.
  VLMGmailLabel label;
  label.id = edit->label_id;
  label.name = name;
  auto operation = label_change(folder_crud_type::update, edit->shadow);
  operation->gmail_label = label;
  operation->folder_identifier = edit->label_id;
  queue_edit(operation, std::nullopt);
}

void VLMPrefOrganizeViewController::change_folder_color(const VLMFolderRef& folder, const VLMGmailPalette::Entry& color) {
  auto edit = folder_edit(folder);
  // Drops the edit for a system folder even if a caller asks for it, and for an empty palette
  // entry, whose hex could not be read below.
  if (!edit || !edit->user_label || !color) return;
  VLMGmailLabel label;
  label.id = edit->label_id;
  label.color = VLMGmailLabel::Color{color->hex, std::string("#ffffff")};
  auto operation = label_change(folder_crud_type::update, edit->shadow);
  operation->gmail_label = label;
  operation->folder_identifier = edit->label_id;
  queue_edit(operation, std::nullopt);
}

void VLMPrefOrganizeViewController::add_folder() {
  auto account = chosen_account();
  auto stack = nova::data::Stack::default_stack();
  if (!account || !stack) return;
  const std::optional<std::string> name = stack->perform_read([&](nova::data::Transaction& t) -> std::optional<std::string> {
    VLMAccount stored = account->in(t);
    if (!stored) return std::nullopt;
    // The free name is worked out from the labels stored at this moment; a label not yet listed in
    // the store is not taken into account.
    return VLMAccountUtility::unique_folder_path(stored, vlm_localized("new label"));
  });
  auto shadow = account_shadow(*account);
  if (!name || !shadow) return;
  VLMGmailLabel label;
  label.name = *name;
  auto operation = label_change(folder_crud_type::create, shadow);
  operation->gmail_label = label;
  // Passing the account marks the operation as a creation, which makes edit_done select the new
  // label. The other edits pass nothing.
  queue_edit(operation, account);
}

void VLMPrefOrganizeViewController::remove_folder() {
  // The folder is taken from the table's selection at the time of the click; without one nothing
  // is queued.
  auto folder = folder_controller().selected_folder();
  if (!folder) return;
  auto edit = folder_edit(*folder);
  if (!edit) return;
  auto operation = label_change(folder_crud_type::delete_, edit->shadow);
  operation->folder_identifier = edit->label_id;
  queue_edit(operation, std::nullopt);
}

void VLMPrefOrganizeViewController::refresh_folders() {
  auto account = chosen_account();
  if (!account) return;
  auto shadow = account_shadow(*account);
  if (!shadow) return;
  // A listing changes no label, but it goes through queue_edit as well and so gets the same
  // spinner and error handling.
  auto operation = std::make_shared<VLMListFoldersConnOperation>();
  operation->account_shadow = shadow;
  queue_edit(operation, std::nullopt);
}

void VLMPrefOrganizeViewController::queue_edit(std::shared_ptr<VLMBaseOperation> operation,
                                               std::optional<VLMAccountRef> created_in) {
  if (btn_org_progress) spin(*btn_org_progress, true);
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  operation->set_complete_block([weak, created_in](VLMBaseOperation& done) {
    // The pane is touched on the main queue only, and only while it still exists.
    auto finished = std::static_pointer_cast<VLMBaseOperation>(done.shared_from_this());
    nova::DispatchQueue::main()->async([weak, created_in, finished] {
      if (auto pane = std::static_pointer_cast<VLMPrefOrganizeViewController>(weak.lock())) {
        pane->edit_done(*finished, created_in);
      }
    });
  });
  // Added after the completion block is set, since the operation may start as soon as it is in the
  // queue.
  op_queue.add_operation(operation);
}

void VLMPrefOrganizeViewController::edit_done(VLMBaseOperation& operation, std::optional<VLMAccountRef> created_in) {
  if (auto error = operation.error()) {
    VLMErrorUtility::present_error(*error, shared_from_this());
    // A refused rename leaves the typed text in its row: show what the store keeps.
    folder_controller().reload_keeping_selection();
  } else if (created_in) {
    // A result that is not a label, or a label without an id, selects nothing; the edit still
    // counts as done.
    if (const auto label = operation.result().as<VLMGmailLabel>(); label && label->id) {
      select_folder_with_label(*label->id, *created_in);
    }
  }
  if (btn_org_progress) spin(*btn_org_progress, false);
}

void VLMPrefOrganizeViewController::select_folder_with_label(const std::string& label_id, const VLMAccountRef& account) {
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  // The lookup runs in a later turn of the main queue, and in the account the label was created
  // in, even if another has been chosen since. If the store has no folder for the label by then,
  // nothing is selected.
  nova::DispatchQueue::main()->async([weak, label_id, account] {
    auto pane = std::static_pointer_cast<VLMPrefOrganizeViewController>(weak.lock());
    auto stack = nova::data::Stack::default_stack();
    if (!pane || !stack) return;
    std::optional<nova::data::ObjectId> found = stack->perform_read([&](nova::data::Transaction& t) -> std::optional<nova::data::ObjectId> {
      VLMAccount stored = account.in(t);
      if (!stored) return std::nullopt;
      VLMFolder folder = VLMAccountUtility::folder_with_label_id(stored, label_id);
      if (!folder) return std::nullopt;
      return folder.object_id();
    });
    // The folder can be in the store before the table has its row; select_when_listed covers that
    // gap.
    if (found) pane->folder_controller().select_when_listed(*found);
  });
}
