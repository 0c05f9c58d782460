// The editor's web view controller: it owns the editor's web view (sealed: the page's markup
// runs no script, our page script runs in a script world of its own, the only one with the
// "clog" and "cmsg" handlers; files load only through the render scheme; only the page's own
// load navigates), writes and loads the page of the message it is given, receives the page's
// messages, keeps the message's HTML in step with the page, and opens links the user clicks
// outside. Main thread only.
#pragma once

#include "Composer/Base/VLMComposerBaseViewController.h"
#include "Composer/Editor/VLMComposerMacEditorJavascriptManager.h"
#include "Composer/Editor/VLMComposerWKWebView.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class VLMPreferenceData;

// What the web view controller asks of the editor pane.
class VLMComposerEditorWebViewControllerProtocol {
 public:
  virtual ~VLMComposerEditorWebViewControllerProtocol() = default;
  // The page's selection state, for the formatting toolbar.
  virtual void selection_changed(const nlohmann::json& selection) = 0;
  // The web view took (true) or lost (false) the keyboard focus.
  virtual void editor_focus_changed(bool focused) = 0;
  virtual std::optional<std::filesystem::path> add_internal_attachment(const std::filesystem::path& file) = 0;
  virtual void add_external_attachment(const std::filesystem::path& file) = 0;
};

class VLMComposerEditorWebViewController : public VLMComposerBaseViewController,
                                           public VLMComposerMacEditorJavascriptManagerProtocol,
                                           public VLMComposerWKWebViewProtocol {
 public:
  // The preferences read for the page (font, remote images) and written by the toolbar's font
  // choices; the application's unless given.
  explicit VLMComposerEditorWebViewController(VLMPreferenceData* preferences = nullptr);
  ~VLMComposerEditorWebViewController() override;

  std::weak_ptr<VLMComposerEditorWebViewControllerProtocol> compose_editor_web_delegatex;

  // Made on first use.
  VLMComposerWKWebView* composer_wk_web_view() override;
  const std::shared_ptr<VLMComposerMacEditorJavascriptManager>& editor_javascript();

  void setup_view() override;
  // The signature editor's web view has a light grey border of one point; a mail's has none.
  void apply_appearance() override;

  // Binds the message, writes its page (the editor template around the message's html, as
  // "composer_render.html" in its composer folder, remote images allowed only under
  // "pref_auto_load_remote_images" 1) and loads it. A page that cannot be written logs
  // "cannot load html " + error and shows that text instead.
  void load_composer_html(std::shared_ptr<VLMComposerMessageProtocol> message);

  // A message of the page, by handler name: "clog" or "cmsg" (others are ignored).
  void receive_script_message(const std::string& handler, const std::string& body);
  void handle_composer_message(const nlohmann::json& message);
  // The page reported "composer_doc_ready": settings to vlm_initialize, then the page's HTML
  // becomes the message's (not marked modified).
  void composer_loaded();
  // A command for the page; style_with_css stores its font or size in the preferences first.
  void run_editor_command(editor_command command, nlohmann::json arguments,
                          VLMComposerMacEditorJavascriptManager::CommandCompletion completion = {});
  // Reads the page's HTML into the message (as a reported change would), then completes on the
  // main queue; completes at once before the page is ready, and also when the read fails.
  void sync_html(std::function<void()> completion);
  // True from "composer_doc_ready" of the page loaded last.
  bool is_page_ready() const { return page_ready_; }

  // The change of sender's new signature: the account's signature block (empty when the account
  // does not sign), its pictures copied into the message's composer folder and linked there,
  // takes the place of the page's block ("vlm_focus()", then the change_signature command). The
  // completion runs once the page has it; never without a message, without a composer folder,
  // for an account no longer stored, or after a failed page call (the bridge reports it).
  void change_signature(VLMShadowRef<VLMAccount> account,
                        std::function<void(const std::optional<VLMError>& error)> completion);
  // The signature block of the account for the message, its pictures linked into `folder`
  // (copied there when missing). Inside a read of the default stack; none for an account no
  // longer stored.
  static std::optional<std::string> signature_block(const VLMShadowRef<VLMAccount>& account,
                                                    const VLMComposerMessageProtocol& message,
                                                    const std::filesystem::path& folder);

  // The settings object of vlm_initialize for the message.
  nlohmann::json editor_settings() const;
  // Only the page's own load (once for each load); links of the page the user clicks (http, https, mailto) open
  // outside; every other navigation is cancelled.
  nova::web::NavigationDecision decide_policy(const nova::web::NavigationRequest& request);

  // VLMErrorProtocol
  void show_error(const VLMError& error) override;
  // VLMComposerMacEditorJavascriptManagerProtocol
  void make_web_view_first_responder() override;
  // VLMComposerWKWebViewProtocol
  void wk_focus_changed(bool focused) override;
  void wk_run_command(editor_command command) override;
  std::optional<std::filesystem::path> wk_add_internal_attachment(const std::filesystem::path& file) override;
  void wk_add_external_attachment(const std::filesystem::path& file) override;
  void wk_insert_html(const std::string& html) override;

  // The script world of the editor's page script and the render scheme's keys of the composer
  // and signature render folders.
  static constexpr const char* script_world = "nova-composer";
  static constexpr const char* composer_render_key = "composer";
  static constexpr const char* signature_render_key = "signature";

 private:
  // The editor's content (JSON text of vlm_html()) as the message's html, marked modified when
  // it differs.
  void apply_page_html(const std::string& result);
  void show_page_error(const std::string& text);
  std::shared_ptr<VLMComposerEditorWebViewController> shared_self();

  VLMPreferenceData* preferences_;
  std::unique_ptr<VLMComposerWKWebView> web_view_;
  std::shared_ptr<VLMComposerMacEditorJavascriptManager> editor_javascript_;
  std::string page_url_;
  std::optional<bool> remote_rules_;
  bool own_load_pending_ = false;
  bool page_ready_ = false;
};
