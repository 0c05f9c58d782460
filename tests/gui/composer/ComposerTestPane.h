// A plain-text editor pane for composer tests: its text view shows the model's HTML as text,
// and reading the page (sync_html) writes the text back into the model, marking it changed when
// it differs, as the web editor does.
#pragma once

#include "Composer/Base/VLMComposerEditorPane.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ComposerTestPane : public VLMComposerEditorPane {
 public:
  Gtk::TextView* text = nullptr;
  int syncs = 0;
  // While set, a read of the page is answered only by answer_reads(), as a page busy with a
  // script (or a web process slow to answer) answers late.
  bool hold_reads = false;

  // The user types at the end of the page's body.
  void type(const std::string& words) {
    view();
    const auto buffer = text->get_buffer();
    const std::string now = buffer->get_text();
    const std::size_t body_end = now.rfind("</body>");
    auto at = buffer->end();
    if (body_end != std::string::npos) at = buffer->get_iter_at_offset(static_cast<int>(g_utf8_strlen(now.c_str(), body_end)));
    buffer->insert(at, words);
  }

  void set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) override {
    VLMComposerEditorPane::set_composer_message(message);
    view();
    text->get_buffer()->set_text(message ? message->html() : "");
  }
  void sync_html(std::function<void()> completion) override {
    ++syncs;
    if (hold_reads) {
      held_reads_.push_back(std::move(completion));
      return;
    }
    read_page();
    completion();
  }
  // The held reads answer, with the page as it is now.
  void answer_reads() {
    hold_reads = false;
    std::vector<std::function<void()>> held = std::move(held_reads_);
    held_reads_.clear();
    for (auto& completion : held) {
      read_page();
      completion();
    }
  }
  void focus_editor() override {}

 protected:
  void read_page() {
    const auto& message = composer_message();
    if (!message || !text) return;
    std::string now = text->get_buffer()->get_text();
    if (now != message->html()) {
      message->set_html(std::move(now));
      message->mark_modified();
    }
  }

  // Scrolled, as the page is: the text never sets the window's size.
  void load_view() override {
    auto view = std::make_unique<Gtk::ScrolledWindow>();
    text = Gtk::make_managed<Gtk::TextView>();
    view->set_child(*text);
    set_view(std::move(view));
  }

 private:
  std::vector<std::function<void()>> held_reads_;
};
