// The Support pane (500 x 600): the support page of the setting (VLMSupportPage) in a web view of
// its own ephemeral session, loaded each time the pane is made (60 s at most; nothing without a
// usable address). Links the user follows to other sites open in the desktop's browser. A file
// input of the page asks for one file in the desktop's file chooser; cancelling gives it none.
// The page's web process ends with the pane (its window closed).
#pragma once

#include "Platform/UI/FileChooser.h"
#include "Toolkit/Controllers/VLMViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nova::web {
class WebView;
}
typedef struct _WebKitFileChooserRequest WebKitFileChooserRequest;

class VLMPrefSupportViewController : public VLMViewController {
 public:
  VLMPrefSupportViewController();
  ~VLMPrefSupportViewController() override;

  // A new pane in a window of its own (the menu's "Support" command, shown while
  // VLMSupportPage::configured_url() has an address); returns the pane.
  static std::shared_ptr<VLMPrefSupportViewController> show_window();

  nova::web::WebView& support_web_view();
  // What answers the page's file inputs (the desktop's chooser unless replaced).
  using ChooseFiles = std::function<void(const nova::ui::FileChooserOptions&, Gtk::Window*,
                                         nova::ui::FileChooserCompletion)>;
  ChooseFiles choose_files = nova::ui::choose_files;
  // The address loaded, if any.
  const std::optional<std::string>& page_url() const { return page_url_; }

  // The web view filling the pane, the page's load, then start.
  void setup_view() override;
  // Answers a file input of the page (true: answered here).
  bool run_file_chooser(WebKitFileChooserRequest* request);

  static constexpr std::chrono::seconds load_timeout{60};

 private:
  struct PendingChoice;

  std::unique_ptr<nova::web::WebView> support_web_view_;
  std::optional<std::string> page_url_;
  std::shared_ptr<PendingChoice> pending_;
  unsigned long chooser_handler_ = 0;
};
