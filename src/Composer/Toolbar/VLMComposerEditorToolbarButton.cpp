/*
 * Turns one editor command into a toolbar button with two pre-tinted pictures and picks which of
 * them to show. set_command fixes the command, decides between switch and momentary behaviour and
 * has both pictures painted. After that a click, a report from the page or the pointer going down
 * changes on_ or pressed_, and show_state puts the matching picture up. Clicks travel on through
 * send to the toolbar, with null as the value.
 */
#include "Composer/Toolbar/VLMComposerEditorToolbarButton.h"

#include "Composer/Toolbar/VLMToolbarCommandTitles.h"
#include "Composer/Toolbar/VLMToolbarImages.h"
#include "Toolkit/Appearance/VLMDarkMode.h"
#include "Toolkit/Layer/OVLAccessibility.h"

#include <gtkmm/gestureclick.h>

namespace {

constexpr int image_size = 16;

}  // namespace

VLMComposerEditorToolbarButton::VLMComposerEditorToolbarButton() {
  set_has_frame(false);
  set_focus_on_click(false);
  add_css_class("flat");
  add_css_class("nova-toolbar-button");
  picture_.set_pixel_size(image_size);
  set_child(picture_);
  signal_clicked().connect([this] { act_btn_toolbar(); });
  // The insert buttons show their "on" picture while the pointer holds them down.
  auto press = Gtk::GestureClick::create();
  // In the capture phase this gesture sees the press before the button's own click handling does.
  press->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  press->signal_pressed().connect([this](int, double, double) {
    pressed_ = true;
    show_state();
  });
  press->signal_stopped().connect([this] {
    pressed_ = false;
    show_state();
  });
  press->signal_released().connect([this](int, double, double) {
    pressed_ = false;
    show_state();
  });
  add_controller(press);
  // No picture is painted here: that needs a command, so set_command does it with this flag.
  dark_ = VLMDarkMode::dark_flag();
}

std::string VLMComposerEditorToolbarButton::image_name(editor_command command) {
  switch (command) {
    case editor_command::italic: return "x_italic";
    case editor_command::underline: return "x_underline";
    case editor_command::strikethrough: return "x_strikethrough";
    case editor_command::justify_left: return "x_justifyLeft";
    case editor_command::justify_center: return "x_justifyCenter";
    case editor_command::justify_right: return "x_justifyRight";
    case editor_command::indent: return "x_indent";
    case editor_command::outdent: return "x_outdent";
    case editor_command::fore_color: return "x_foreColor";
    case editor_command::insert_ordered_list: return "x_insertOrderedList";
    case editor_command::insert_unordered_list: return "x_insertUnorderedList";
    case editor_command::insert_link: return "x_justifyFull";
    case editor_command::insert_image: return "x_insert_image";
    case editor_command::attach_file: return "x_attach_file";
    case editor_command::spacer: return "x_font";
    default: return "x_bold";
  }
}

void VLMComposerEditorToolbarButton::set_command(editor_command command) {
  VLMComposerEditorToolbarButtonProtocol::set_command(command);
  // Must be settled before apply_dark_mode below, whose show_state reads switch_ to choose the
  // picture.
  switch_ = command != editor_command::insert_link && command != editor_command::insert_image &&
            command != editor_command::attach_file;
  ovl_accessibility::name_control(*this, vlm_toolbar_command_title(command));
  apply_dark_mode(dark_);
}

void VLMComposerEditorToolbarButton::apply_dark_mode(bool flag) {
  dark_ = flag;
  const std::string name = image_name(btn_command());
  image = vlm_toolbar_tinted_image(name, flag ? nova::Color::grey(0.83) : nova::Color::grey(0.3));
  alternate_image = vlm_toolbar_tinted_image(name, flag ? nova::Color::grey(0.5) : nova::Color::grey(0));
  show_state();
}

void VLMComposerEditorToolbarButton::update_value(const nlohmann::json& value) {
  // Null, which stands for a key missing from the report, also ends here and leaves the button as
  // it was.
  if (!value.is_number_integer() && !value.is_number_unsigned()) return;
  set_on(value.get<long long>() > 0);
}

void VLMComposerEditorToolbarButton::set_enabled(bool flag) { set_sensitive(flag); }

void VLMComposerEditorToolbarButton::act_btn_toolbar() {
  // The switch turns at once, without waiting for the page. It turns before the send, so a report
  // that arrives during the send has the last word.
  if (switch_) set_on(!on_);
  send(nullptr);
}

void VLMComposerEditorToolbarButton::set_on(bool on) {
  on_ = on;
  show_state();
}

void VLMComposerEditorToolbarButton::show_state() {
  // A switch ignores the pointer until the click lands; an insert button never looks at on_.
  const bool alternate = switch_ ? on_ : pressed_;
  picture_.set(alternate ? alternate_image : image);
}
