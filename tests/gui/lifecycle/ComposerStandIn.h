// A composer as the quit path meets it: the content controller of a window of its own, adopting
// the composer seam. Closed with force_closing set, it saves a draft holding its own text into
// the default stack (queued on the writer queue, as a composer's save is), then lets the window
// close. Main thread.
#pragma once

#include "Actions/Manager/VLMComposerContentController.h"
#include "Platform/Data/Stack.h"
#include "Store/Entities/VLMEntities.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "Toolkit/Windows/VLMWindowProtocols.h"

#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

namespace nova::test {

class ComposerStandIn : public VLMViewController,
                        public VLMComposerContentController,
                        public VLMWindowDelegateProtocol {
 public:
  explicit ComposerStandIn(std::string text) : text(std::move(text)) {}

  // A stand-in shown in a window of its own.
  static std::shared_ptr<ComposerStandIn> open(const std::string& text) {
    auto composer = std::make_shared<ComposerStandIn>(text);
    composer->controller = VLMGenericWindowController::create_window(nullptr, "", composer, nullptr);
    composer->controller->set_content_view_controller(composer);
    composer->controller->set_window_delegate(composer);
    composer->controller->show_window();
    return composer;
  }
  Gtk::Window* shown_window() const { return controller ? controller->window() : nullptr; }
  bool visible() const {
    Gtk::Window* window = shown_window();
    return window && window->get_visible();
  }

  bool has_composer_message() const override { return true; }
  bool can_send() const override { return false; }
  bool can_send_and_archive() const override { return false; }
  void set_modified(bool) override {}
  void composer_send(std::int16_t) override {}
  void save_draft(std::function<void(VLMLocalMessageInfo&)>) override {
    ++saves;
    auto stack = nova::data::Stack::default_stack();
    if (!stack) return;
    stack->perform_async(
        [subject = text](nova::data::Transaction& t) {
          VLMLocalMessage draft = VLMLocalMessage::create(t);
          draft.set_subject(subject);
          draft.set_local_draft(1);
        },
        [] {}, [](std::exception_ptr) {});
  }
  void attach_file() override {}
  bool force_closing() const override { return force; }
  void set_force_closing(bool flag) override { force = flag; }
  Gtk::Widget* editor_widget() override { return nullptr; }

  // Closed with force_closing: the draft is saved first, without a question.
  void window_will_close() override {
    if (force) save_draft({});
  }

  std::string text;
  bool force = false;
  int saves = 0;
  std::shared_ptr<VLMGenericWindowController> controller;
};

// The subjects of the local drafts stored in the file, read through a stack of its own.
inline std::vector<std::string> stored_draft_texts(const std::shared_ptr<nova::data::Stack>& stack) {
  return stack->perform_read([](nova::data::Transaction& t) {
    std::vector<std::string> texts;
    for (const VLMMessage& message : VLMMessage::fetch(t, VLMMessage::request())) {
      if (message.local_draft() == 1) texts.push_back(message.subject().value_or(""));
    }
    return texts;
  });
}

}  // namespace nova::test
