// The stand-in search box: a plain search entry whose Enter runs the search, that is, tells the
// listeners the text. Main thread only.
#pragma once

#include "Shell/Interfaces/VLMSearchFieldProtocols.h"

#include <memory>

namespace Gtk {
class SearchEntry;
}

class VLMPlainSearchBox : public VLMToolbarSearchController {
 public:
  VLMPlainSearchBox();
  ~VLMPlainSearchBox() override;

  Gtk::Widget& search_view() override;
  // Focuses the entry; with a text, puts it in and runs the search.
  void activate_search(const std::optional<std::string>& text) override;

  // Tells every listener about a search for the text.
  void run_search(const std::string& text);

 private:
  std::unique_ptr<Gtk::SearchEntry> entry_;
};
