// The editor's web view: it tells its owner when it takes and loses the keyboard focus, runs
// the font shortcuts (Ctrl+B, Ctrl+I, Ctrl+= and Ctrl+-) as editor commands while it has the
// focus, turns files dropped on it or pasted into it into inline images or attachments, and
// replaces the context menu by its single item "Show Composer Render". Main thread only.
#pragma once

#include "Composer/Editor/editor_command.h"
#include "Platform/Web/WebView.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _WebKitContextMenu WebKitContextMenu;
typedef struct _GSimpleAction GSimpleAction;

// What the web view asks of its owner (the editor's web view controller).
class VLMComposerWKWebViewProtocol {
 public:
  virtual ~VLMComposerWKWebViewProtocol() = default;
  // The view took (true) or lost (false) the keyboard focus.
  virtual void wk_focus_changed(bool focused) = 0;
  // A shortcut's command, for the page.
  virtual void wk_run_command(editor_command command) = 0;
  // An inline copy of the picture in the message; none without one.
  virtual std::optional<std::filesystem::path> wk_add_internal_attachment(const std::filesystem::path& file) = 0;
  virtual void wk_add_external_attachment(const std::filesystem::path& file) = 0;
  // Focuses the page and inserts the markup at the caret.
  virtual void wk_insert_html(const std::string& html) = 0;
};

class VLMComposerWKWebView : public nova::web::WebView {
 public:
  explicit VLMComposerWKWebView(nova::web::WebViewOptions options);
  ~VLMComposerWKWebView();

  std::weak_ptr<VLMComposerWKWebViewProtocol> composer_wk_delegate;

  // "Drops" in the private temporary folder (mode 0700), made on first use; none when it cannot
  // be made (logged).
  std::optional<std::filesystem::path> destination_url();

  // Files dropped or pasted: each handled by wk_handle_file_url on a later turn of the main queue.
  void handle_files(std::vector<std::filesystem::path> files);
  // One file: a PDF or a PSD is attached; else a file that opens as an image becomes an inline
  // image (a TIFF converted to PNG first); anything else is attached.
  void wk_handle_file_url(const std::filesystem::path& file);
  // A TIFF as a PNG in "Drops" (under a free name); any other file, and a TIFF that cannot be
  // converted (logged), as it is.
  std::filesystem::path handle_file_url_internal(const std::filesystem::path& file);

  // Empties the menu about to open and puts "Show Composer Render" in it.
  void will_open_menu(WebKitContextMenu* menu);
  // Logs the page's HTML at the verbose level.
  void wk_composer_show_render();

  // The shortcut's command for a key pressed with Ctrl (GDK key value), if it is one.
  static std::optional<editor_command> shortcut_command(unsigned key_value);
  // True when the clipboard holds a list of files; they are then read and handled.
  bool paste_files();

 private:
  void install_controllers();
  GSimpleAction* show_render_action_ = nullptr;
  std::optional<std::filesystem::path> drops_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
