/*
 * Passes plain text to and from the default display's clipboard; reading is asynchronous, and a
 * failed read reaches the completion as an empty optional.
 */
#include "Platform/UI/Clipboard.h"

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>

namespace nova::ui {

namespace {
Glib::RefPtr<Gdk::Clipboard> clipboard() { return Gdk::Display::get_default()->get_clipboard(); }
}  // namespace

void copy_text(const std::string& text) { clipboard()->set_text(text); }

void read_text(std::function<void(std::optional<std::string>)> completion) {
  auto board = clipboard();
  // The lambda holds its own reference to the clipboard, which read_text_finish needs after
  // read_text has returned.
  board->read_text_async([board, completion = std::move(completion)](Glib::RefPtr<Gio::AsyncResult>& result) {
    std::optional<std::string> text;
    try {
      text = board->read_text_finish(result);
    } catch (const Glib::Error&) {
      // No text on the clipboard.
    }
    if (completion) completion(std::move(text));
  });
}

}  // namespace nova::ui
