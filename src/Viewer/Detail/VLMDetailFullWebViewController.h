// The third pane of the main window: shows the threads selected in the message list as a page.
// Every selection takes a page view from a pool (at most three: a selection that finds three in
// use ends the oldest slide at once and reuses its view), slides the old page out and the new
// one in, and renders the selection on `render_queue` into a file of the render folder that
// the new view then loads. Answers for a selection already left are dropped (matched by
// `last_thread_zguid`), and script messages of a view that is not the current one go nowhere.
// Main thread only (the render's completion excepted, which touches no state).
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "App/Interface/VLMBodyViewControllerProtocol.h"
#include "App/Interface/VLMMessageViewControllerProtocol.h"
#include "List/VLMSearchFieldViewControllerProtocol.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Viewer/Page/VLMDetailPageDelegate.h"
#include "Viewer/Page/VLMDetailWKWebView.h"
#include "Viewer/Render/VLMRenderResult.h"

#include <nlohmann/json_fwd.hpp>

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
class VLMBaseOperation;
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
};

class VLMDetailFullWebViewController : public VLMViewController,
                                       public VLMAccountManagerEventProtocol,
                                       public VLMBodyViewControllerProtocol,
                                       public VLMSearchFieldViewControllerProtocol,
                                       public VLMDetailPageDelegate {
 public:
  static constexpr std::size_t pool_limit = 3;

  VLMDetailFullWebViewController();
  explicit VLMDetailFullWebViewController(VLMDetailViewerServices services);
  ~VLMDetailFullWebViewController() override;

  // ---- Fields ----
  bool is_searching = false;
  std::weak_ptr<VLMMessageViewControllerProtocol> detail_delegatex;
  nova::OperationQueue render_queue{"render_queue", 1};
  nova::OperationQueue attachment_detail_queue{"attachment_detail_queue", 1};
  std::optional<VLMThreadRefs> last_threads;
  VLMThreadRef last_thread_ref;
  std::optional<std::string> last_thread_zguid;
  VLMRenderResultRef last_render;
  bool has_last_render = false;  // a render passed the staleness check (also one without a result)
  VLMShadowRef<VLMMessage> selected_message_ref;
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
  // A sender's picture arrived; the page refreshes its avatars (the base does nothing).
  virtual void detail_icon_changed(const nova::Notification&) {}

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
  // The attachment fetch of a shown thread with attachments still to download; does nothing here.
  virtual void fetch_page_attachments(const VLMThreadRef& thread, bool all, bool force);

  // Every page view's end of a load, for those that wait on pages (tests).
  std::function<void(VLMDetailWKWebView&)> on_page_loaded;
  // The page commands of the current view; the base gives them to this hook.
  std::function<void(const nlohmann::json&)> on_page_command;

  // ---- VLMBodyViewControllerProtocol ----
  void js_expand_thread(bool) override {}
  void js_show_quote() override {}
  void js_toggle_header() override {}
  void js_select_message(int) override {}
  void fetch_detail_thread_attachments_op(const VLMShadowRef<VLMThread>&) override {}
  void reveal_render_in_finder() override;
  VLMShadowRef<VLMThread> last_thread() override { return last_thread_ref; }
  VLMShadowRef<VLMMessage> selected_messagex() override { return selected_message_ref; }
  VLMDetailWebViewProtocol* my_web_view_current() override { return current_view; }

  // ---- VLMDetailPageDelegate (only the current view's messages arrive) ----
  void handle_page_command(const nlohmann::json& command) override;
  void fetch_detail_message_attachments_op(const VLMShadowRef<VLMMessage>&,
                                           const std::optional<std::filesystem::path>&) override {}

 protected:
  void load_view() override;

 private:
  class PageGate;
  std::shared_ptr<VLMDetailFullWebViewController> self();

  VLMDetailViewerServices services_;
  VLMDetailPageStack* stack_ = nullptr;  // the root view
  std::vector<std::shared_ptr<PageGate>> gates_;
};
