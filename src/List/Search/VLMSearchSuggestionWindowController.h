// The search box's contact suggestions: a popover under the search field, as wide as the field,
// that never takes the focus (typing stays in the field), holding the suggestion table. Shown for
// a word, it attaches at once (0 high, so unseen, until the table has rows) and grows or shrinks
// from its top edge to the table's content after every reload. It closes on close_suggestions,
// on a press in the main window outside the field, and when the main window stops being the
// active one; each time it closes its owner is told (on_window_closed), which lets it go: the
// next word makes a new one. A chosen contact becomes the box's search "from: " + its mail.
// Main thread only.
#pragma once

#include "List/Search/VLMSearchSuggestionViewController.h"
#include "List/Search/VLMSearchSuggestionViewControllerProtocol.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}
namespace nova::data {
class Stack;
}
class VLMSearchFieldViewController;
class VLMSuggestionPopover;

class VLMSearchSuggestionWindowController : public VLMSearchSuggestionViewControllerProtocol,
                                            public std::enable_shared_from_this<VLMSearchSuggestionWindowController> {
 public:
  // A popover under `field` (not shown yet) with a new suggestion table over the stack (the
  // default one unless given).
  static std::shared_ptr<VLMSearchSuggestionWindowController> create(Gtk::Widget& field,
                                                                     std::shared_ptr<nova::data::Stack> stack = nullptr);
  ~VLMSearchSuggestionWindowController() override;

  std::weak_ptr<VLMSearchFieldViewController> parent_controller;
  std::shared_ptr<VLMSearchSuggestionViewController> content_view_controller;
  // The owner's callback: the popover has closed.
  std::function<void(VLMSearchSuggestionWindowController&)> on_window_closed;

  // Attaches under the parent's field if needed and shows the contacts for the word. Nothing
  // while the field is in no window.
  void show_suggestions(const std::string& word, const std::shared_ptr<VLMSearchFieldViewController>& parent);
  // A contact with a mail, while the parent box exists, becomes its search "from: " + the mail
  // (which closes this); anything else is ignored.
  void choose_suggestion(const std::optional<std::any>& object) override;
  void suggestions_did_fit(double content_height) override;
  // Detaches and closes (the owner is told); nothing when not attached.
  void close_suggestions();

  // Shown under the field (also while 0 high).
  bool is_attached() const;
  // The popover's widget (for its size and for pictures).
  Gtk::Widget& window();
  // The mail of the selected row's contact, if it has one.
  std::optional<std::string> selected_mail();

 private:
  VLMSearchSuggestionWindowController(Gtk::Widget& field, std::shared_ptr<nova::data::Stack> stack);

  Gtk::Widget& field_;
  std::unique_ptr<VLMSuggestionPopover> popover_;
};
