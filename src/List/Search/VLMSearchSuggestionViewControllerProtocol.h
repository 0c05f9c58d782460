// The keeper of the suggestion table (the suggestion window controller): told of the contact
// chosen by a double click, and of the height the table's content needs after each reload.
#pragma once

#include <any>
#include <optional>

class VLMSearchSuggestionViewControllerProtocol {
 public:
  virtual ~VLMSearchSuggestionViewControllerProtocol() = default;
  // The chosen row's object (a contact handle, valid during the call only), or none.
  virtual void choose_suggestion(const std::optional<std::any>& object) = 0;
  // The rows were reloaded; the content wants this height (0: no rows).
  virtual void suggestions_did_fit(double content_height) = 0;
};
