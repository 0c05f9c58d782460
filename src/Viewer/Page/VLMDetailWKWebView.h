// A page view of the viewer: a sealed web view (VLMDetailWebViewMaker.h makes and configures it)
// that shows one page of the render folder at a time, with its pool flag and the two diagnostic
// dumps of its page. Main thread only.
#pragma once

#include "Shell/Interfaces/VLMBodyViewControllerProtocol.h"
#include "Platform/Web/WebView.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class VLMDetailWKWebView : public nova::web::WebView, public VLMDetailWebViewProtocol {
 public:
  explicit VLMDetailWKWebView(nova::web::WebViewOptions options);
  ~VLMDetailWKWebView();

  // The view is the viewer's current page or the page sliding out.
  bool in_use = false;
  // The render key (the first thread's zguid, empty for no thread) of the selection the viewer
  // took this view for last; a page rendered for another selection is not loaded into it.
  std::string selection_key;

  // Shows a page file of a registered render folder. Its loads are restricted before it loads:
  // nothing but the render scheme and data images, and web images only when `remote_content`.
  // False (and nothing loads) when the file lies in no registered folder.
  bool load_page(const std::filesystem::path& file, bool remote_content);
  // The URL of the page asked for last (empty before the first and after clear_page).
  const std::string& page_url() const { return page_url_; }
  // Shows an empty page: a view taken for a new selection shows nothing of the page it showed
  // before until the new selection's page loads.
  void clear_page();

  // The document in place in the view (the last one committed) is the one asked for last: the
  // page of load_page, or the empty page of clear_page. Loads asked for in quick succession can
  // end with an older one in place (WebKit lets a navigation it had already let through commit
  // and drops the newer requests): a load that ends on another document than the one asked for
  // is asked for again, at most `load_repeats` times per ask.
  bool shows_asked_document() const;
  // The page asked for last is in place and has finished loading (never the empty page).
  bool shows_page() const { return !page_url_.empty() && finished_ && shows_asked_document(); }
  static constexpr int load_repeats = 3;

  // Writes the content of that message ("vlm_message_content") to "nova_content.html" in the
  // Downloads folder and shows the file; nothing without a zguid, a Downloads folder or a text.
  void wk_show_message_content(const std::optional<std::string>& zguid) override;
  // Writes the page's current HTML to "nova_render.html" in the Downloads folder and shows it.
  void wk_show_render() override;
  // In the view's script world.
  void evaluate_javascript(const std::string& script, VLMDetailWebViewProtocol::ScriptCompletion completion) override;

  // How a written dump is shown: the file manager's selection unless replaced.
  std::function<void(const std::filesystem::path&)> reveal;

 private:
  void write_dump(const std::string& file_name, const std::string& text, const char* log_prefix);

  void note_load(nova::web::LoadEvent event);
  void ask_again();
  std::string asked_document() const;

  std::string page_url_;
  std::optional<bool> remote_rules_;  // the remote-content flag of the load rules in force
  std::string committed_;             // the document in place, without its fragment
  bool finished_ = false;             // the load of the document in place has finished
  int repeats_left_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
