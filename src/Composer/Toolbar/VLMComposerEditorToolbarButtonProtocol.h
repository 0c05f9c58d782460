// What every control of the formatting toolbar is to the toolbar: bound to one editor command,
// told the page's value of it, enabled with the editor's focus and redrawn for the appearance.
// A control reports its use to the toolbar's on_command. Main thread only.
#pragma once

#include "Composer/Editor/editor_command.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace Gtk {
class Widget;
}

// The toolbar as its controls see it.
class VLMComposerEditorToolbarButtonEventProtocol {
 public:
  virtual ~VLMComposerEditorToolbarButtonEventProtocol() = default;
  // The control of `command` was used; `value` is its choice (a font, a size, a colour), null
  // for a button.
  virtual void on_command(editor_command command, const nlohmann::json& value) = 0;
};

class VLMComposerEditorToolbarButtonProtocol {
 public:
  virtual ~VLMComposerEditorToolbarButtonProtocol() = default;

  std::weak_ptr<VLMComposerEditorToolbarButtonEventProtocol> command_button_delegatex;
  editor_command btn_command() const { return btn_command_; }

  virtual void set_command(editor_command command) { btn_command_ = command; }
  // The page's value for the command (null when the report has none).
  virtual void update_value(const nlohmann::json& value) = 0;
  virtual void set_enabled(bool flag) = 0;
  virtual void apply_dark_mode(bool flag) = 0;
  // The control's widget.
  virtual Gtk::Widget& widget() = 0;

 protected:
  void send(const nlohmann::json& value) {
    if (auto toolbar = command_button_delegatex.lock()) toolbar->on_command(btn_command_, value);
  }

 private:
  editor_command btn_command_ = editor_command::bold;
};
