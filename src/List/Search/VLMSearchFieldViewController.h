// The toolbar's search box: the search field (VLMSearchField), a small spinner at its right and
// the contact suggestions under the field. It turns focus, typing, the clear icon and a few keys
// into the main window's search mode:
// - a mode begins when the field takes the focus (in an Inbox or without a selected folder at
//   once; in another folder 200 ms later, the field prefilled "in: " + the folder's name + " "
//   and that searched) or when a search is activated (the search shortcut, "search address",
//   a chosen suggestion), and ends with the clear icon or when another account or folder is
//   selected; another thread selected changes nothing;
// - while it lasts, each pause of 0.75 s in typing searches the field's text (an unchanged text
//   nothing), the spinner turns while the current search waits for the server's answer (until
//   that answer, or the end of the mode), and the contacts
//   holding the word typed last are offered under the field: Up and Down move their selection,
//   Return or Tab searches "from: " + the selected one's mail at once; Escape closes them;
// - Escape with no suggestions open ends the mode, empties the field and leaves it;
// - the listeners (the thread list, then the viewer) hear when the mode begins, when the current
//   search changes and when the mode ends.
// The delays run on the current clock. Main thread only (start_search, end_search and the spinner
// calls may come from any thread: they run on the main queue).
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "Shell/Interfaces/VLMSearchFieldProtocols.h"
#include "List/Search/VLMMacSearchHelper.h"
#include "List/Search/VLMSearchFieldProtocol.h"
#include "List/Search/VLMSearchHelperEventProtocol.h"
#include "List/Search/VLMSearchHelperServices.h"
#include "Toolkit/Controllers/VLMViewController.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Spinner;
}
namespace nova {
class ScheduledWork;
}
namespace nova::data {
class Stack;
}
class VLMAccountManager;
class VLMSearchField;
class VLMSearchSuggestionWindowController;

// The keys the field hands to the box.
enum class search_field_command { move_up, move_down, cancel, insert_newline, insert_tab };

class VLMSearchFieldViewController : public VLMViewController,
                                     public VLMToolbarSearchController,
                                     public VLMSearchHelperEventProtocol,
                                     public VLMSearchFieldProtocol,
                                     public VLMAccountManagerEventProtocol {
 public:
  // A box over the process's account manager and action manager.
  static std::shared_ptr<VLMSearchFieldViewController> make();
  // A box over the given account manager and search services (tests); the suggestions read the
  // default data stack.
  VLMSearchFieldViewController(std::shared_ptr<VLMAccountManager> account_manager,
                               std::shared_ptr<VLMSearchHelperServices> helper_services);
  ~VLMSearchFieldViewController() override;

  static constexpr std::chrono::milliseconds prefill_delay{200};
  static constexpr std::chrono::milliseconds typing_pause{750};

  bool searching = false;
  std::optional<std::string> last_search;
  bool spinning = false;
  VLMSearchField* search_field = nullptr;
  Gtk::Spinner* search_spinner = nullptr;
  std::shared_ptr<VLMSearchSuggestionWindowController> search_suggestion_window_controller;
  // Made on first use, with no current search and this box as its listener.
  VLMMacSearchHelper& search_helper();

  // The field 300 wide, 30 from the right and 1 from the top and bottom; the spinner 5 from the
  // right, centred, hidden. The box listens to the account manager from now on.
  void setup_view() override;

  Gtk::Widget& search_view() override { return view(); }
  // Closes the suggestions, focuses the field, begins a mode; with a text, puts it in the field
  // and searches it at once (a pending folder prefill is dropped).
  void activate_search(const std::optional<std::string>& text) override;
  // Handles the field's text: unless it is the one handled last, the mode begins, the spinner
  // turns and the text becomes the current search.
  void run_search();
  void field_did_become_first_responder();
  void prefill_folder_search(const std::string& name);
  void start_search();
  void end_search();
  void start_spinner();
  void stop_spinner();
  void present_search_suggestion_window(const std::string& text);
  // True when the box handled the key (see above); false leaves it to the field.
  bool handle_field_command(search_field_command command);

  // The field's actions: a change of its text (the pause starts again), the pause's end, the
  // clear icon.
  void x_search();
  void x_changed_search();
  void x_cancel_search();
  // Escape in the field: the search ends, the field is emptied and the focus goes back to the
  // main view (on_search_left).
  void leave_search();

  void search_helper_did_change_search_info(const VLMSearchInfoRef& search_info) override;
  // The answer of the current search came: the spinner stops (an older search's changes nothing).
  void search_helper_did_finish_search(const VLMSearchInfoRef& search_info) override;
  void search_field_did_become_first_responder() override { field_did_become_first_responder(); }
  void account_manager_did_change(const VLMAccountRef& account, const VLMFolderRef& folder, const VLMThreadRefs& threads,
                                  account_manager_change kind, bool reveal) override;
  // The owner's callback of the suggestions: they closed; the box lets them go.
  void suggestion_window_did_close(VLMSearchSuggestionWindowController& controller);

 private:
  // Replaces the field's text without it counting as typing.
  void set_field_text(const std::string& text);
  void close_suggestion_window();
  // The selected folder's name when it is not an Inbox, else none.
  std::optional<std::string> prefill_folder_name();
  // Releases a closed suggestion controller.
  void let_go(std::shared_ptr<VLMSearchSuggestionWindowController> controller);

  std::shared_ptr<VLMAccountManager> account_manager_;
  std::shared_ptr<VLMSearchHelperServices> helper_services_;
  std::unique_ptr<VLMMacSearchHelper> search_helper_;
  std::shared_ptr<nova::ScheduledWork> pending_change_;
  std::shared_ptr<nova::ScheduledWork> pending_prefill_;
  std::vector<std::shared_ptr<VLMSearchSuggestionWindowController>> closed_controllers_;
  bool setting_text_ = false;
  // The last search whose answer came while it was the current one.
  std::weak_ptr<const VLMSearchInfo> answered_search_;
};
