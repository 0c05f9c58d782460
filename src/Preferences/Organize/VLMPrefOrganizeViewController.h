// The Organize pane of the preferences window: the folders of one account (chosen in the
// "Account:" pop-up), each shown or hidden in the sidebar with its box; a user label renamed in
// place or given a palette colour; "+" creates "new label" (or the first free "new label_N") and
// selects it; the remove button deletes the selected folder's label on Gmail at once, without a
// question; refresh lists the account's labels again. The Gmail changes run one at a time on the
// pane's own queue, each followed by a new listing of the labels, so the table shows their
// result through the store; the spinner turns while one runs, and errors are shown on the pane.
// Main thread only.
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "Accounts/Palette/VLMGmailPalette.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Preferences/Rows/VLMPrefChooseAccountViewControllerEventProtocol.h"
#include "Toolkit/Controllers/VLMViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Button;
class Spinner;
}  // namespace Gtk
class VLMBaseOperation;
class VLMPrefOrganizeChooseAccountViewController;
class VLMPrefOrganizeFoldersViewController;

class VLMPrefOrganizeViewController : public VLMViewController, public VLMPrefChooseAccountViewControllerEventProtocol {
 public:
  VLMPrefOrganizeViewController();
  ~VLMPrefOrganizeViewController() override;

  nova::OperationQueue op_queue{"organize_op_queue", 1};
  Gtk::Button* btn_org_add = nullptr;
  Gtk::Button* btn_org_del = nullptr;
  Gtk::Button* btn_org_refresh = nullptr;
  Gtk::Spinner* btn_org_progress = nullptr;

  VLMPrefOrganizeChooseAccountViewController& choose_account_controller();
  VLMPrefOrganizeFoldersViewController& folder_controller();

  void setup_view() override;
  void start() override;

  void pref_choose_account_changed(const VLMPrefAccount& account) override;

  // The edits: a new name for a user label (sent exactly as given), a palette colour for a
  // user label (the colour as text on white), a new label, the selected folder's removal, and
  // a new listing of the chosen account's labels.
  void rename_folder(const VLMFolderRef& folder, const std::string& name);
  void change_folder_color(const VLMFolderRef& folder, const VLMGmailPalette::Entry& color);
  void add_folder();
  void remove_folder();
  void refresh_folders();
  // Selects the account's folder of the label once it is stored (on the main queue).
  void select_folder_with_label(const std::string& label_id, const VLMAccountRef& account);

 private:
  // The chosen account's folders in the table; nothing without a chosen account.
  void bind_chosen_account();
  std::optional<VLMAccountRef> chosen_account();
  // Spinner on, then the operation on op_queue with the completion that shows its error and
  // stops the spinner (and, for a new label, selects it).
  void queue_edit(std::shared_ptr<VLMBaseOperation> operation, std::optional<VLMAccountRef> created_in);
  void edit_done(VLMBaseOperation& operation, std::optional<VLMAccountRef> created_in);

  std::shared_ptr<VLMPrefOrganizeChooseAccountViewController> choose_account_controller_;
  std::shared_ptr<VLMPrefOrganizeFoldersViewController> folder_controller_;
};
