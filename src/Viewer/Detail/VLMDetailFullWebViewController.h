// The third pane of the main window: shows the threads selected in the message list as a page.
// Every selection takes a page view from a pool (at most three: a selection that finds three in
// use ends the oldest slide at once and reuses its view), slides the old page out and the new
// one in, and renders the selection on `render_queue` into a file of the render folder that
// the new view then loads. Answers for a selection already left are dropped (matched by
// `last_thread_zguid`), and script messages of a view that is not the current one go nowhere.
// Main thread only (the render's completion excepted, which touches no state).
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "Actions/Manager/VLMActionCommand.h"
#include "Contacts/Avatars/VLMIconManager.h"
#include "Core/Operations/VLMBaseOperation.h"
#include "Shell/Interfaces/VLMBodyViewControllerProtocol.h"
#include "Shell/Interfaces/VLMMessageViewControllerProtocol.h"
#include "Shell/Interfaces/VLMSearchFieldViewControllerProtocol.h"
#include "Platform/Data/ObjectMonitor.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Sync/Attachments/VLMAttachmentManager.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Viewer/Page/VLMDetailPageDelegate.h"
#include "Viewer/Page/VLMDetailWKWebView.h"
#include "Viewer/Render/VLMRenderResult.h"

#include <giomm/menuitem.h>
#include <gtkmm/popovermenu.h>
#include <giomm/simpleactiongroup.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nova {
class Clock;
class NotificationCenter;
}  // namespace nova
class VLMAccountManager;
class VLMDetailPageStack;
class VLMPreferenceData;

// What the viewer works with, each replaceable (tests); an absent one is the process's own.
struct VLMDetailViewerServices {
  std::shared_ptr<VLMAccountManager> account_manager;
  VLMPreferenceData* preferences = nullptr;
  nova::NotificationCenter* notifications = nullptr;
  // The clock of the page slides.
  std::shared_ptr<nova::Clock> clock;
  // The empty-inbox picture to show now (the inbox-zero image manager's choice).
  std::function<std::optional<std::string>()> inbox_zero_image;
  // Shows a file selected in the file manager.
  std::function<void(const std::filesystem::path&)> reveal;
  // The action manager's two entries (the shared manager's run_action and run).
  std::function<void(VLMActionCommand)> run_action;
  std::function<void(std::shared_ptr<VLMRunActionInfo>)> run;
  // The avatar manager's get_icon (mail, name, fetch on a miss, completion); the shared one's,
  // in colour.
  std::function<void(const std::string&, const std::string&, bool, VLMIconManager::IconCompletion)> get_icon;
  // The makers of the downloads of a thread's and a message's attachments (all types, only
  // those not downloaded yet), not queued; null when none could be made. Called inside a store
  // transaction; the attachment manager's.
  std::function<VLMOperationPtr(const VLMThread&, VLMAttachmentManager::Completion)> thread_attachments_op;
  std::function<VLMOperationPtr(const VLMMessage&, VLMAttachmentManager::Completion)> message_attachments_op;
  // The user's Downloads folder, when there is one.
  std::function<std::optional<std::filesystem::path>()> downloads_folder;
  // The folder the avatar copies go into ("Icons" of the render folder), when there is one.
  std::function<std::optional<std::filesystem::path>()> icon_folder;
  // The entries of a message's menu (the application menu's), read inside a store transaction.
  std::function<std::vector<Glib::RefPtr<Gio::MenuItem>>(const VLMMessage&)> message_menu_items;
};

class VLMDetailFullWebViewController : public VLMViewController,
                                       public VLMAccountManagerEventProtocol,
                                       public VLMBodyViewControllerProtocol,
                                       public VLMSearchFieldViewControllerProtocol,
                                       public VLMDetailPageDelegate,
                                       public nova::data::ObjectMonitorObserver {
 public:
  static constexpr std::size_t pool_limit = 3;

  VLMDetailFullWebViewController();
  explicit VLMDetailFullWebViewController(VLMDetailViewerServices services);
  ~VLMDetailFullWebViewController() override;

  // ---- Fields ----
  bool is_searching = false;
  std::weak_ptr<VLMMessageViewControllerProtocol> detail_delegatex;
  nova::OperationQueue render_queue{"render_queue", 1};
  // Where the renders read the store and write their pages: one at a time, in the order asked.
  // A render cancelled while it runs goes on to its end, and the next one's page comes after it.
  std::shared_ptr<nova::DispatchQueue> render_read_queue =
      nova::DispatchQueue::serial("render_read", nova::QualityOfService::user_initiated);
  nova::OperationQueue attachment_detail_queue{"attachment_detail_queue", 1};
  // Saves of attachments the user asked for: renders do not cancel them.
  nova::OperationQueue attachment_export_queue{"attachment_export_queue", 1};
  std::optional<VLMThreadRefs> last_threads;
  VLMThreadRef last_thread_ref;
  std::optional<std::string> last_thread_zguid;
  VLMRenderResultRef last_render;
  bool has_last_render = false;  // a render passed the staleness check (also one without a result)
  VLMShadowRef<VLMMessage> selected_message_ref;
  // Follows the shown thread once its page is ready.
  std::shared_ptr<nova::data::ObjectMonitor> thread_monitor;
  bool is_expanded = false;
  VLMDetailWKWebView* current_view = nullptr;
  std::vector<std::unique_ptr<VLMDetailWKWebView>> wk_circular_buffer;
  // Background of the pane in the light appearance (grey of brightness 0.98).
  static constexpr double grigino_sfondo_white_mode = 0.98;

  // ---- Hooks of the base ----
  void setup_view() override {}
  void start() override;
  void apply_appearance() override;

  // ---- Events ----
  void account_manager_did_change(const VLMAccountRef& account, const VLMFolderRef& folder, const VLMThreadRefs& threads,
                                  account_manager_change kind, bool reveal) override;
  void search_field_did_start_search() override { is_searching = true; }
  void search_field_did_end_search() override { is_searching = false; }
  void search_field_did_change_search_info(const VLMSearchInfoRef&) override {}
  // A sender's picture arrived: the shown thread's messages from that mail get it.
  void detail_icon_changed(const nova::Notification& notification);
  // The shown thread changed in the store.
  void object_did_update(nova::data::ObjectMonitor&, const nova::data::PropertyMask&) override;

  // ---- Selection and pool ----
  void schedule_show_threads(const VLMThreadRefs& threads);
  void show_threads(const VLMThreadRefs& threads);
  void switch_web_view(const VLMThreadRefs& threads);
  VLMDetailWKWebView& take_web_view();
  void animate_web_view_switch(VLMDetailWKWebView& old_view, VLMDetailWKWebView& new_view);
  virtual std::unique_ptr<VLMDetailWKWebView> make_web_view();
  void apply_web_view_appearance(VLMDetailWKWebView& view);
  VLMDetailPageStack* page_stack() const { return stack_; }

  // ---- Render loading ----
  void render_threads(const VLMThreadRefs& threads, VLMDetailWKWebView& view);
  struct RenderRequest {
    std::string key;
    std::weak_ptr<VLMDetailFullWebViewController> viewer;
    VLMDetailWKWebView* view = nullptr;
    bool fetch_attachments = false;
    VLMThreadRef first_thread;
  };
  static void render_completed(VLMBaseOperation& operation, const RenderRequest& request);
  void render_arrived(const RenderRequest& request, const VLMRenderResultRef& result);
  void apply_render_result(const VLMRenderResultRef& result, VLMDetailWKWebView& view);
  void load_render_file(VLMDetailWKWebView& view, const std::filesystem::path& file);
  std::int64_t remote_images_setting();
  // The attachment fetch of a shown thread with attachments still to download; the downloaded
  // images then go into the page.
  virtual void fetch_page_attachments(const VLMThreadRef& thread, bool all, bool force);
  void set_page_attachments(const std::optional<VLMAttachmentManager::AttachmentList>& attachments,
                            const std::optional<VLMError>& error, const std::filesystem::path& page_folder);
  // The page has defined its functions ("mac_doc_ready") since its render file was loaded; until
  // then the images that arrive wait in waiting_attachment_calls and go in once it is ready.
  bool page_ready = false;
  std::vector<nlohmann::json> waiting_attachment_calls;
  void show_page_attachment(nlohmann::json argument);
  void show_waiting_attachments();
  // Copies the downloaded, named attachments into the folder (Downloads when none) and reveals
  // the last copy.
  void export_attachments_to_disk(const std::optional<std::filesystem::path>& folder,
                                  const std::vector<VLMAttachment>& attachments);

  // ---- Page calls ----
  void js_execute_simple(const std::string& script, std::function<void(std::optional<std::string>)> completion = {});
  void js_execute(const std::string& function, const std::optional<nlohmann::json>& argument,
                  std::function<void(std::optional<std::string>)> completion = {});
  // The message a step of `offset` reaches from the selected one, or a null reference.
  VLMShadowRef<VLMMessage> neighbour_message(int offset);
  void update_thread_in_page(const VLMThreadRef& thread);
  // Spacing of the hidden messages' injections, after each answer of the page.
  static constexpr std::chrono::milliseconds expand_wait{300};
  static constexpr std::size_t expand_chunk = 10;

  // ---- Avatars ----
  void load_icon(const VLMShadowRef<VLMMessage>& message, bool fetch);
  void set_icons_for_mail(const std::string& mail);
  static void set_icon(const VLMGetIconResultPtr& answer, const std::string& page_id,
                       const std::weak_ptr<VLMDetailFullWebViewController>& viewer);

  // ---- Page commands ----
  std::shared_ptr<VLMRunActionInfo> make_action_info(vlm_action_type type,
                                                     const std::optional<std::vector<VLMShadowRef<VLMMessage>>>& messages);
  VLMShadowRef<VLMMessage> message_with_page_id(const std::string& page_id);
  VLMShadowRef<VLMAddress> address_with_page_id(const std::string& page_id);
  void remove_label(const std::string& folder_zguid);
  void toggle_star(const std::string& page_id);
  void show_message_menu(const std::string& page_id);
  void show_address_menu(const std::string& page_id);
  // The address menu's choice: that action for the address, with a composer bag addressed to it.
  void web_address_menu_action(vlm_action_type type, const VLMShadowRef<VLMAddress>& address);
  // The menu shown last over the page (null before the first).
  Gtk::PopoverMenu* page_menu() const { return page_menu_.get(); }
  // Where the pointer was last over the pane (the menus open there).
  double pointer_x = 0, pointer_y = 0;

  // Every page view's end of a load, for those that wait on pages (tests).
  std::function<void(VLMDetailWKWebView&)> on_page_loaded;
  // The page commands of the current view; the base gives them to this hook.
  std::function<void(const nlohmann::json&)> on_page_command;

  // ---- VLMBodyViewControllerProtocol ----
  void js_expand_thread(bool hide_expander) override;
  void js_show_quote() override;
  void js_toggle_header() override;
  void js_select_message(int step) override;
  void fetch_detail_thread_attachments_op(const VLMShadowRef<VLMThread>& thread) override;
  void fetch_detail_thread_attachments_op(const VLMShadowRef<VLMThread>& thread,
                                          const std::optional<std::filesystem::path>& folder);
  void reveal_render_in_finder() override;
  VLMShadowRef<VLMThread> last_thread() override { return last_thread_ref; }
  VLMShadowRef<VLMMessage> selected_messagex() override { return selected_message_ref; }
  VLMDetailWebViewProtocol* my_web_view_current() override { return current_view; }

  // ---- VLMDetailPageDelegate (only the current view's messages arrive) ----
  void handle_page_command(const nlohmann::json& command) override;
  void fetch_detail_message_attachments_op(const VLMShadowRef<VLMMessage>& message,
                                           const std::optional<std::filesystem::path>& folder) override;

 protected:
  void load_view() override;

 private:
  class PageGate;
  std::shared_ptr<VLMDetailFullWebViewController> self();
  // The two saves of attachments share their end: the entity's attachments read again and
  // copied, on the main queue.
  using AttachmentReader = std::function<std::vector<VLMAttachment>(nova::data::Transaction&)>;
  void queue_export(const VLMOperationPtr& operation, const char* missing_line);
  VLMAttachmentManager::Completion export_completion(const char* error_line, AttachmentReader reader,
                                                     std::optional<std::filesystem::path> folder);
  void show_menu(const Glib::RefPtr<Gio::MenuModel>& model);
  VLMFolderRef selected_folder() const;

  VLMDetailViewerServices services_;
  VLMDetailPageStack* stack_ = nullptr;  // the root view
  std::vector<std::shared_ptr<PageGate>> gates_;
  std::unique_ptr<Gtk::PopoverMenu> page_menu_;
  Glib::RefPtr<Gio::SimpleActionGroup> menu_actions_;
};
