// The small sheet that asks for a link's address, titled "Insert Link": a field labelled
// "Address:" (pre-filled with the link under the selection), OK (Return) and Cancel (Escape),
// 400 by 100. OK closes the sheet and, 400 ms
// later, hands the field's text to the toolbar; Cancel only closes it.
#pragma once

#include "Toolkit/Controllers/VLMViewController.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Button;
class Entry;
class Label;
}  // namespace Gtk

class VLMComposerEditorToolbarLinkViewControllerProtocol {
 public:
  virtual ~VLMComposerEditorToolbarLinkViewControllerProtocol() = default;
  // The address typed, exactly as typed.
  virtual void insert_link(const std::string& text) = 0;
};

class VLMComposerEditorToolbarLinkViewController : public VLMViewController {
 public:
  static constexpr auto link_delay = std::chrono::milliseconds(400);

  VLMComposerEditorToolbarLinkViewController();

  std::weak_ptr<VLMComposerEditorToolbarLinkViewControllerProtocol> composer_toolbar_link_delegatex;
  std::optional<std::string> anchor_href;
  Gtk::Label* link_label = nullptr;
  Gtk::Entry* link_field = nullptr;
  Gtk::Button* ok_button = nullptr;
  Gtk::Button* cancel_button = nullptr;

  void setup_view() override;
  void done_link();
  void cancel_link();

 private:
  bool answered_ = false;  // OK or Cancel was chosen; the sheet is on its way out
};
