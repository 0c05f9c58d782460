// The recipient suggestions of one composer: a list hanging under the row that asked last, in
// a popover that never takes the focus, so typing goes on in the row's field while the list
// follows it. It closes on Escape, a choice, a press in the window outside the row's field, and
// the window turning inactive; its closing makes the pane let go of it. The recipients pane
// owns it; every token row of the pane uses it. Main thread only.
#pragma once

#include "Platform/Data/Object.h"

#include <memory>
#include <optional>
#include <string>

class VLMComposerRecipientsViewController;
class VLMComposerSingleRecipientViewController;
class VLMComposerSuggestionViewController;
class VLMSuggestionPopover;

class VLMComposerSuggestionWindowController : public std::enable_shared_from_this<VLMComposerSuggestionWindowController> {
 public:
  // Made for the pane, which is told of its closing; not shown yet.
  static std::shared_ptr<VLMComposerSuggestionWindowController> make(
      const std::shared_ptr<VLMComposerRecipientsViewController>& owner);
  ~VLMComposerSuggestionWindowController();

  std::weak_ptr<VLMComposerSingleRecipientViewController> parent_controller;
  std::weak_ptr<VLMComposerRecipientsViewController> pref_owner;

  // The list (its table is what the arrow keys move).
  VLMComposerSuggestionViewController& content();

  // The selected contact, or none.
  std::optional<nova::data::ObjectId> selected_contact();
  // Shows the list under the row (the first time) and filters it for the text; the row becomes
  // the one a choice goes to. Nothing while the row is in no window.
  void show_suggestions(const std::string& text, const std::shared_ptr<VLMComposerSingleRecipientViewController>& row);
  // Puts the contact into the row the list shows for (a token row), at its caret.
  void choose_suggestion(nova::data::ObjectId contact);
  void close_suggestions();
  void select_previous();
  void select_next();
  // The list's new height (0 hides it without closing it).
  void resize(int height);

  bool is_shown() const;
  int height() const { return height_; }
  // The popover, once shown (for tests and pictures).
  VLMSuggestionPopover* popover() { return popover_.get(); }

 private:
  VLMComposerSuggestionWindowController() = default;
  // Declared first: ends last, after the popover that shows its view.
  std::shared_ptr<VLMComposerSuggestionViewController> content_;
  std::unique_ptr<VLMSuggestionPopover> popover_;
  bool closed_ = false;
  int height_ = 0;
};
