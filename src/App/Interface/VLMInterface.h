// The interface half of command dispatch: the action manager hands it the kinds of commands that
// change no mail (selection moves, the viewer page, folder menus, the search box, copying an
// address, adding a sender to the address book, printing, a refresh of the selected folder,
// diagnostics), on the main thread, and it carries each out on the screen part it needs: the
// message list, the viewer and the search box, its three delegates. A case whose part is not
// connected (or whose viewer has no web view) does nothing. The operations it starts run on
// interface_queue, one at a time.
//
// Log lines: "interface action not mapped " + the kind's name (verbose), "js_execute_simple
// failed " (error), "show_message_folder " + error (error), the thread diagnostics
// "----- thread_info -----", "thread_info folders ", "VLMMessage", "msg ", "VLMThreadSort",
// "sortt " (info), and "print_item no printer" (verbose) while no printer is installed.
//
// Main thread only; the operations' completions hop back to it.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Accounts/Manager/VLMFolderRefreshProtocol.h"
#include "Actions/Manager/VLMActionManagerSeams.h"
#include "Shell/Interfaces/VLMBodyViewControllerProtocol.h"
#include "App/Interface/VLMInterfaceEffects.h"
#include "Shell/Interfaces/VLMInterfaceMenuSource.h"
#include "Shell/Interfaces/VLMInterfacePrinter.h"
#include "Shell/Interfaces/VLMMessageViewControllerProtocol.h"
#include "Shell/Interfaces/VLMSearchInterfaceControllerProtocol.h"
#include "Platform/Dispatch/OperationQueue.h"

#include <memory>
#include <string>

namespace nova {
class UserDefaults;
}
namespace nova::data {
class Stack;
}

class VLMInterface : public VLMActionInterfaceDispatcher {
 public:
  // The one process-wide dispatcher (created on first use, never released).
  static const std::shared_ptr<VLMInterface>& shared();
  // A dispatcher of its own (tests): the selection of `account_manager` (the shared manager when
  // null), the default data stack.
  explicit VLMInterface(std::shared_ptr<VLMAccountManager> account_manager = nullptr);
  ~VLMInterface() override;

  // The screen parts (set by the main view controller, never cleared).
  std::shared_ptr<VLMMessageViewControllerProtocol> message_delegate;
  std::shared_ptr<VLMBodyViewControllerProtocol> body_delegate;
  std::shared_ptr<VLMSearchInterfaceControllerProtocol> search_interface_delegate;

  nova::OperationQueue interface_queue{"interface_queue", 1};

  // The desktop side (the real one unless replaced).
  std::shared_ptr<VLMInterfaceEffects> effects = std::make_shared<VLMInterfaceEffects>();
  // The folder menus and printing, once their builders install themselves.
  std::shared_ptr<VLMInterfaceMenuSource> menu_source;
  std::shared_ptr<VLMInterfacePrinter> printer;
  // The refresh cycle; null: the one installed for the actions (VLMActionFolderRefreshTarget).
  std::shared_ptr<VLMFolderRefreshProtocol> refresher;
  // Where the address book's setting is read; the standard user defaults when null.
  const nova::UserDefaults* contacts_defaults = nullptr;

  // The only entry.
  void run(const std::shared_ptr<VLMRunActionInfo>& info) override;

  // The steps of the cases that take more than one call.
  void add_to_address_book(const VLMRunActionInfo& info);
  void show_select_message(const VLMRunActionInfo& info);
  void print(const VLMRunActionInfo& info);
  void print_item(const VLMShadowRef<VLMThread>& thread, const VLMShadowRef<VLMMessage>& message);
  void fetch_icon();
  void show_message_folder(const VLMRunActionInfo& info);
  void show_apple_contact(const std::string& mail);
  void log_thread_info(const VLMShadowRef<VLMThread>& thread);
  void log_sort_row(const VLMThreadSort& sort);

 private:
  struct Cases;

  VLMAccountManager& account_manager();
  std::shared_ptr<nova::data::Stack> stack() const;
  // The selected threads as entities (in `t`).
  std::vector<VLMThread> selected_threads(nova::data::Transaction& t);
  // The mail and display name of the request's first address (empty texts without one).
  std::pair<std::string, std::string> first_address(const VLMRunActionInfo& info);

  void refresh(const VLMRunActionInfo& info);
  void prev_message(const VLMRunActionInfo& info);
  void next_message(const VLMRunActionInfo& info);
  void spacebar(const VLMRunActionInfo& info);
  void copy_address(const VLMRunActionInfo& info);
  void search_address(const VLMRunActionInfo& info);
  void go_to_folder(const VLMRunActionInfo& info);
  void show_message_content(const VLMRunActionInfo& info);
  void show_folder_menu(vlm_action_type kind);
  void pop_up_at_list(const VLMInterfaceMenuSource::Menu& menu);

  std::shared_ptr<VLMAccountManager> account_manager_;
};
