#include "App/Main/VLMPlainSearchBox.h"

#include <gtkmm/searchentry.h>

VLMPlainSearchBox::VLMPlainSearchBox() = default;
VLMPlainSearchBox::~VLMPlainSearchBox() = default;

Gtk::Widget& VLMPlainSearchBox::search_view() {
  if (!entry_) {
    entry_ = std::make_unique<Gtk::SearchEntry>();
    entry_->signal_activate().connect([this] { run_search(entry_->get_text()); });
  }
  return *entry_;
}

void VLMPlainSearchBox::activate_search(const std::optional<std::string>& text) {
  auto& entry = static_cast<Gtk::SearchEntry&>(search_view());
  entry.grab_focus();
  if (!text) return;
  entry.set_text(*text);
  run_search(*text);
}

void VLMPlainSearchBox::run_search(const std::string& text) {
  search_field_multi_delegatex.invoke([&](VLMSearchFieldViewControllerProtocol& listener) {
    listener.search_field_did_search(text);
  });
}
