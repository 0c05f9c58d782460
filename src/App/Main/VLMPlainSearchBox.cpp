/*
 * Turns Enter in a search entry, or a call with a text, into one search event for the registered
 * listeners.
 */
#include "App/Main/VLMPlainSearchBox.h"

#include "Core/Utilities/VLMLocalized.h"
#include "Toolkit/Layer/OVLAccessibility.h"

#include <gtkmm/searchentry.h>

#include <memory>
#include <utility>

VLMPlainSearchBox::VLMPlainSearchBox() = default;
// Defined here, where Gtk::SearchEntry is complete, as the header only declares the type that
// entry_ deletes.
VLMPlainSearchBox::~VLMPlainSearchBox() = default;

Gtk::Widget& VLMPlainSearchBox::search_view() {
  if (!entry_) {
    entry_ = std::make_unique<Gtk::SearchEntry>();
    ovl_accessibility::name_control(*entry_, vlm_localized("Search"));
    entry_->signal_activate().connect([this] { run_search(entry_->get_text()); });
  }
  return *entry_;
}

void VLMPlainSearchBox::activate_search(const std::optional<std::string>& text) {
  auto& entry = static_cast<Gtk::SearchEntry&>(search_view());
  entry.grab_focus();
  // No text means focus only; an empty string is still a text and runs a search.
  if (!text) return;
  entry.set_text(*text);
  run_search(*text);
}

void VLMPlainSearchBox::run_search(const std::string& text) {
  // The text as the current search; the stand-in keeps no search mode of its own, so every
  // search starts one.
  auto info = std::make_shared<VLMSearchInfo>();
  info->search_string = text;
  const VLMSearchInfoRef published = std::move(info);
  search_field_multi_delegatex.invoke([&](VLMSearchFieldViewControllerProtocol& listener) {
    // A listener hears the start before the text, then the next listener follows; they share one
    // info object.
    listener.search_field_did_start_search();
    listener.search_field_did_change_search_info(published);
  });
}
