/*
 * Lays out the formatting row, slides it between a short and a long form, and carries commands
 * between its controls and the editor. One set of controls is built on first use and kept;
 * changing the row only changes their frames and visibility. A control's use arrives in
 * on_command, which sends it to the delegate, at once or after a sheet or file chooser has
 * supplied a value. Selection reports come back through update_selection. set_composer_message
 * starts it all, since the message decides the margins and which commands are allowed.
 */
#include "Composer/Toolbar/VLMComposerEditorToolbarViewController.h"

#include "Composer/Toolbar/VLMComposerEditorToolbarButton.h"
#include "Composer/Toolbar/VLMComposerEditorToolbarPopUpButton.h"
#include "Composer/Toolbar/VLMToolbarColorWell.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"

#include <glib.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/fixed.h>

#include <algorithm>

namespace {

using ec = editor_command;

// The place of a control of the row, by its command.
struct ControlSize {
  double y;
  double width;
  double height;
};

// A larger minus lifts the whole row. With minus 0 the colour control sits at y 10 and is 10 high,
// centred in the 30-high row, and the two pop-ups start one pixel above it.
ControlSize control_size(editor_command command, double minus) {
  switch (command) {
    case ec::font_name: return {-1 - minus, 90, 30};
    case ec::font_size: return {-1 - minus, 40, 30};
    case ec::fore_color: return {10 - minus, 10, 10};
    case ec::spacer: return {-minus, 10, 30};
    default: return {-minus, 20, 30};
  }
}

std::string file_uri(const std::string& path) {
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : path;
  g_free(uri);
  return out;
}

// Eased progress of the slide (0..1).
double ease(double t) { return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t); }

}  // namespace

VLMComposerEditorToolbarViewController::VLMComposerEditorToolbarViewController() = default;

VLMComposerEditorToolbarViewController::~VLMComposerEditorToolbarViewController() {
  // No row was ever built, so there is nothing to detach.
  if (!fixed_) return;
  // The tick callback holds a plain this and must not outlive the controller.
  if (tick_id_) fixed_->remove_tick_callback(tick_id_);
  // The controls are ours, not the row's: they leave it before they end.
  for (const auto& control : buttons_) {
    if (control->widget().get_parent() == fixed_) fixed_->remove(control->widget());
  }
  if (expand_btn_ && expand_btn_->get_parent() == fixed_) fixed_->remove(*expand_btn_);
}

// Works only once a shared_ptr owns the controller, so nothing that calls it may run in the
// constructor.
std::shared_ptr<VLMComposerEditorToolbarViewController> VLMComposerEditorToolbarViewController::self() {
  return std::static_pointer_cast<VLMComposerEditorToolbarViewController>(shared_from_this());
}

// This order is both the order in which controls are created and the order of the long row.
// layout_buttons relies on the two agreeing, so a shorter row must keep it as well.
const std::vector<editor_command>& VLMComposerEditorToolbarViewController::extended_commands() const {
  static const std::vector<editor_command> commands{
      ec::fore_color,  ec::spacer,       ec::bold,          ec::italic,       ec::font_name,           ec::spacer,
      ec::font_size,   ec::spacer,       ec::justify_left,  ec::justify_center, ec::justify_right,     ec::spacer,
      ec::outdent,     ec::indent,       ec::spacer,        ec::insert_ordered_list, ec::insert_unordered_list,
      ec::spacer,      ec::insert_link,  ec::insert_image,  ec::attach_file};
  return commands;
}

const std::vector<editor_command>& VLMComposerEditorToolbarViewController::basic_commands() const {
  static const std::vector<editor_command> commands{ec::insert_link, ec::insert_image, ec::attach_file};
  return commands;
}

const std::vector<std::shared_ptr<VLMComposerEditorToolbarButtonProtocol>>&
VLMComposerEditorToolbarViewController::toolbar_buttons() {
  // Built on first use rather than in the constructor, because the delegate reference needs
  // self().
  if (buttons_.empty()) {
    const std::weak_ptr<VLMComposerEditorToolbarButtonEventProtocol> delegate = self();
    for (const editor_command command : extended_commands()) {
      std::shared_ptr<VLMComposerEditorToolbarButtonProtocol> control;
      if (command == ec::font_name || command == ec::font_size) {
        control = std::shared_ptr<VLMComposerEditorToolbarPopUpButton>(new VLMComposerEditorToolbarPopUpButton());
      } else if (command == ec::fore_color) {
        control = std::shared_ptr<VLMToolbarColorWell>(new VLMToolbarColorWell());
      } else {
        control = std::shared_ptr<VLMComposerEditorToolbarButton>(new VLMComposerEditorToolbarButton());
      }
      control->command_button_delegatex = delegate;
      control->set_command(command);
      buttons_.push_back(control);
    }
  }
  return buttons_;
}

bool VLMComposerEditorToolbarViewController::signature() const {
  return composer_message() && composer_message()->is_signature_editor();
}

// The list is taken by value, so dropping the commands a signature may not use leaves the shared
// static lists alone.
void VLMComposerEditorToolbarViewController::set_commands(std::vector<editor_command> commands, bool without_animation) {
  if (signature()) {
    std::erase_if(commands, [](editor_command command) {
      return command == ec::attach_file || command == ec::insert_ordered_list || command == ec::insert_unordered_list;
    });
  }
  layout_buttons(commands, !without_animation);
}

void VLMComposerEditorToolbarViewController::layout_buttons(const std::vector<editor_command>& commands, bool animated) {
  // Called for its effect: fixed_ comes from setup_view and is needed from here on.
  view();
  shown_ = commands;
  // Both starts leave 15 pixels after the 30-wide expand button: 0 + 30 + 15 = 45 for a signature,
  // 26 + 30 + 15 = 71 otherwise.
  double x = signature() ? 45 : 71;
  // The row is a part of extended_commands in the same order, as the controls are: each control
  // takes the next entry of the row when that entry is its command.
  std::size_t next = 0;
  std::map<const VLMComposerEditorToolbarButtonProtocol*, VLMRect> targets;
  std::map<const VLMComposerEditorToolbarButtonProtocol*, bool> visible;
  const auto& controls = toolbar_buttons();
  for (const auto& control : controls) {
    Gtk::Widget& widget = control->widget();
    if (!widget.get_parent()) fixed_->put(widget, x, 0);
    // With the basic row the first 18 controls do not match insert_link and collapse at x 71; then
    // the link, image and attachment buttons take 71, 91 and 111. Matching in order also tells the
    // repeated spacers apart.
    const bool in_row = next < commands.size() && commands[next] == control->btn_command();
    if (in_row) ++next;
    const ControlSize size = control_size(control->btn_command(), my_minus);
    VLMRect frame;
    if (in_row) {
      frame = {x, size.y, size.width, size.height};
      x += size.width;
    } else {
      // A control outside the row shrinks to zero width at the point the row has reached. It keeps
      // its former y and height, so it closes sideways only.
      const auto old = frames_.find(control.get());
      const VLMRect before = old != frames_.end() ? old->second : VLMRect{x, size.y, 0, size.height};
      frame = {x, before.y, 0, before.height};
    }
    targets[control.get()] = frame;
    visible[control.get()] = in_row;
  }
  // A slide still running is stopped first; otherwise two callbacks would move the same controls
  // and the older one's id would be lost.
  if (tick_id_) {
    fixed_->remove_tick_callback(tick_id_);
    tick_id_ = 0;
  }
  // A row that is not on screen has nothing to animate and goes straight to its final frames.
  const bool slide = animated && fixed_->get_mapped();
  // The old frames must be saved before the next line replaces them. From then on frames_ holds
  // where controls are going, even while they are still moving.
  slide_from_ = frames_;
  frames_ = targets;
  for (const auto& control : controls) {
    // A control without an earlier frame has nowhere to slide from and is placed directly, as all
    // of them are on the first layout.
    if (slide && slide_from_.count(control.get())) {
      // Controls coming in show at once; the others stay until they have slid shut.
      if (visible[control.get()]) control->widget().set_visible(true);
      continue;
    }
    place(*control, targets[control.get()], visible[control.get()]);
  }
  if (slide) {
    // Zero means not started. The first tick sets the start time, so a delay before the first
    // frame does not eat into the slide.
    slide_start_ = 0;
    tick_id_ = fixed_->add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      const gint64 now = clock->get_frame_time();
      if (!slide_start_) slide_start_ = now;
      // Frame times are in microseconds, so the duration is converted to match.
      const double total = std::chrono::duration_cast<std::chrono::microseconds>(slide_duration).count();
      // The cap makes a late last frame land exactly on the targets.
      const double progress = std::min(1.0, static_cast<double>(now - slide_start_) / total);
      step_slide(progress);
      if (progress < 1.0) return true;
      // Returning false removes the callback, so the id is cleared here to keep later code from
      // removing it again.
      tick_id_ = 0;
      return false;
    });
  }
  // An empty report forgets the last selection, so a link sheet opened before the next report
  // starts without an address. Buttons and pop-ups receive null and keep their state.
  update_selection(nlohmann::json::object());
}

// Moves each control along the eased path. When the row opens, the link button goes from x 71 to
// 451; at progress 0.25 the easing gives 0.125, so it stands at 71 + 380 * 0.125 = 118.5.
void VLMComposerEditorToolbarViewController::step_slide(double progress) {
  const double t = ease(progress);
  for (const auto& control : buttons_) {
    const VLMRect& to = frames_[control.get()];
    const auto from_it = slide_from_.find(control.get());
    const VLMRect from = from_it != slide_from_.end() ? from_it->second : to;
    const VLMRect now{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                      from.width + (to.width - from.width) * t, from.height + (to.height - from.height) * t};
    // A closing control is hidden once it is no more than half a pixel wide; on the last step only
    // controls with a target width stay.
    place(*control, now, progress < 1.0 ? (to.width > 0 || now.width > 0.5) : to.width > 0);
  }
}

void VLMComposerEditorToolbarViewController::place(VLMComposerEditorToolbarButtonProtocol& control, const VLMRect& frame,
                                                   bool visible) {
  Gtk::Widget& widget = control.widget();
  fixed_->move(widget, frame.x, frame.y);
  // A size request is only a minimum, so zero width alone would not make a control disappear; the
  // visibility below does that.
  widget.set_size_request(static_cast<int>(frame.width), static_cast<int>(frame.height));
  widget.set_visible(visible);
}

// During a slide this is the destination, not the place on screen. A control not yet laid out
// gives an empty rectangle.
VLMRect VLMComposerEditorToolbarViewController::frame_of(const VLMComposerEditorToolbarButtonProtocol& control) const {
  const auto found = frames_.find(&control);
  return found != frames_.end() ? found->second : VLMRect{};
}

VLMToolbarExpandButton& VLMComposerEditorToolbarViewController::expand_btn() {
  if (!expand_btn_) {
    expand_btn_ = std::make_unique<VLMToolbarExpandButton>();
    std::weak_ptr<VLMComposerEditorToolbarViewController> weak = self();
    expand_btn_->signal_toggled().connect([weak] {
      if (auto toolbar = weak.lock(); toolbar && !toolbar->expanding_) toolbar->act_toolbar_expand();
    });
  }
  return *expand_btn_;
}

void VLMComposerEditorToolbarViewController::load_expand_state() {
  const bool on = nova::UserDefaults::standard().integer_for_key(toolbar_expanded_key) > 0;
  // set_active fires the toggled signal. The flag keeps that from writing the setting back and
  // starting an animated layout.
  expanding_ = true;
  expand_btn().set_active(on);
  expanding_ = false;
  set_commands(on ? extended_commands() : basic_commands(), true);
}

// The button has already changed state when this runs; the 1 or 0 stored here is what
// load_expand_state reads back as on or off.
void VLMComposerEditorToolbarViewController::act_toolbar_expand() {
  const bool on = expand_btn().get_active();
  nova::UserDefaults::standard().set_integer(toolbar_expanded_key, on ? 1 : 0);
  set_commands(on ? extended_commands() : basic_commands(), false);
}

void VLMComposerEditorToolbarViewController::on_command(editor_command command, const nlohmann::json& value) {
  const auto delegate = composer_editor_toolbar_delegatex.lock();
  switch (command) {
    case ec::font_name:
    case ec::font_size:
    case ec::fore_color: {
      // The three styling controls share one command and differ only in the key: choosing size 14
      // sends {"size": 14}.
      const char* key = command == ec::font_name ? "font" : command == ec::font_size ? "size" : "color";
      if (delegate) delegate->handle_toolbar_command(ec::style_with_css, nlohmann::json{{key, value}});
      return;
    }
    case ec::insert_link:
      show_link_sheet();
      return;
    case ec::insert_image: {
      if (!delegate) return;
      std::weak_ptr<VLMComposerEditorToolbarViewController> weak = self();
      // The chooser opens only after the delegate has answered backup_range, and then from a fresh
      // turn of the main queue. The answer's text is not used.
      delegate->handle_toolbar_command(ec::backup_range, nlohmann::json::object(), [weak](const std::string&) {
        nova::DispatchQueue::main()->async([weak] {
          if (auto toolbar = weak.lock()) toolbar->choose_image();
        });
      });
      return;
    }
    case ec::attach_file:
      attach_file();
      return;
    default:
      // Whatever value came with the command is dropped; the remaining commands go out with an
      // empty object.
      if (delegate) delegate->handle_toolbar_command(command, nlohmann::json::object());
      return;
  }
}

void VLMComposerEditorToolbarViewController::show_link_sheet() {
  std::optional<std::string> href;
  // The address is taken when the button is used and travels with the callbacks, so reports that
  // arrive before the sheet opens do not change it.
  const auto found = my_last_selection.find("anchorHref");
  if (found != my_last_selection.end() && found->is_string()) href = found->get<std::string>();
  const auto delegate = composer_editor_toolbar_delegatex.lock();
  if (!delegate) return;
  std::weak_ptr<VLMComposerEditorToolbarViewController> weak = self();
  delegate->handle_toolbar_command(ec::backup_range, nlohmann::json::object(), [weak, href](const std::string&) {
    nova::DispatchQueue::main()->async([weak, href] {
      auto toolbar = weak.lock();
      if (!toolbar) return;
      auto sheet = std::make_shared<VLMComposerEditorToolbarLinkViewController>();
      // The sheet needs its delegate and address before it is presented, because building its view
      // reads the address.
      sheet->composer_toolbar_link_delegatex = toolbar;
      sheet->anchor_href = href;
      toolbar->link_sheet_ = sheet;
      VLMPresenterUtility::present(sheet, toolbar, true);
    });
  });
}

void VLMComposerEditorToolbarViewController::insert_link(const std::string& text) {
  // OK on an empty field sends nothing, so the page stays as it is.
  if (text.empty()) return;
  if (auto delegate = composer_editor_toolbar_delegatex.lock()) {
    delegate->handle_toolbar_command(ec::insert_link, nlohmann::json{{"link", text}});
  }
}

void VLMComposerEditorToolbarViewController::choose_image() {
  nova::ui::FileChooserOptions options;
  options.title = "Insert Image";
  options.filters.push_back({"Images", {}, {}});
  for (const char* type : {"tif", "tiff", "jpg", "jpeg", "gif", "png", "ico", "bmp", "cur"}) {
    options.filters.back().patterns.push_back(std::string("*.") + type);
    // The chooser's patterns are case-sensitive; pictures from cameras are often "IMG.JPG".
    std::string upper = std::string("*.") + type;
    // Each type yields two patterns, such as "*.jpg" and "*.JPG"; the "*." is unaffected by the
    // upper-casing.
    for (char& c : upper) c = static_cast<char>(g_ascii_toupper(c));
    options.filters.back().patterns.push_back(upper);
  }
  std::weak_ptr<VLMComposerEditorToolbarViewController> weak = self();
  choose_files(options, window(), [weak](std::vector<std::string> paths) {
    auto toolbar = weak.lock();
    // An empty list means nothing was chosen. Only the first path is used.
    if (!toolbar || paths.empty()) return;
    if (auto delegate = toolbar->composer_editor_toolbar_delegatex.lock()) {
      delegate->handle_toolbar_command(ec::insert_image, nlohmann::json{{"insert_image", file_uri(paths.front())}});
    }
  });
}

void VLMComposerEditorToolbarViewController::attach_file() {
  nova::ui::FileChooserOptions options;
  options.title = "Attach Files";
  options.accept_label = "Attach";
  options.multiple = true;
  std::weak_ptr<VLMComposerEditorToolbarViewController> weak = self();
  choose_files(options, window(), [weak](std::vector<std::string> paths) {
    if (paths.empty()) return;
    nlohmann::json files = nlohmann::json::array();
    for (const auto& path : paths) files.push_back(file_uri(path));
    // The addresses are built first and copied into the task, which looks the toolbar and its
    // delegate up again when it runs.
    nova::DispatchQueue::main()->async([weak, files] {
      auto toolbar = weak.lock();
      if (!toolbar) return;
      if (auto delegate = toolbar->composer_editor_toolbar_delegatex.lock()) {
        delegate->handle_toolbar_command(ec::attach_file, nlohmann::json{{"attach_file", files}});
      }
    });
  });
}

void VLMComposerEditorToolbarViewController::set_enabled(bool flag) {
  // Builds the controls if they do not exist yet. The expand button is not among them and stays
  // usable.
  for (const auto& control : toolbar_buttons()) control->set_enabled(flag);
}

void VLMComposerEditorToolbarViewController::update_selection(const nlohmann::json& state) {
  // Anything but an object counts as an empty report, so the lookups here and in show_link_sheet
  // can rely on an object.
  my_last_selection = state.is_object() ? state : nlohmann::json::object();
  const auto value_of = [&](const char* key) {
    const auto found = my_last_selection.find(key);
    return found != my_last_selection.end() ? *found : nlohmann::json();
  };
  for (const char* key : {"bold", "underline", "italic", "strikethrough", "indent", "outdent", "justifyLeft",
                          "justifyCenter", "justifyRight"}) {
    const auto command = editor_command_from_raw_value(key);
    if (!command) continue;
    // Underline and strikethrough have no control in this row, so the lookup gives null for them
    // and they are skipped.
    if (auto control = button_for_command(*command)) control->update_value(value_of(key));
  }
  if (auto control = button_for_command(ec::font_size)) control->update_value(value_of("fontSizePx"));
  if (auto control = button_for_command(ec::font_name)) control->update_value(value_of("fontName"));
  if (auto control = button_for_command(ec::fore_color)) control->update_value(value_of("foreColor"));
}

std::shared_ptr<VLMComposerEditorToolbarButtonProtocol> VLMComposerEditorToolbarViewController::button_for_command(
    editor_command command) {
  for (const auto& control : toolbar_buttons()) {
    // The first match wins, so for the repeated spacer this is always the leftmost one.
    if (control->btn_command() == command) return control;
  }
  return nullptr;
}

void VLMComposerEditorToolbarViewController::setup_view() {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  root.add_css_class("nova-formatting-toolbar");
  fixed_ = Gtk::make_managed<Gtk::Fixed>();
  // The pop-ups sit at y -1 when my_minus is 0, outside the container's own area; visible overflow
  // keeps that part from being clipped.
  fixed_->set_overflow(Gtk::Overflow::VISIBLE);
  root.add_subview(*fixed_);
  fill_superview(*fixed_);
}

void VLMComposerEditorToolbarViewController::apply_appearance() {
  expand_btn().apply_dark_mode(dark_mode);
  // Goes through buttons_ directly, so a change of appearance does not build the controls; a plain
  // button made later reads the dark flag in its constructor.
  for (const auto& control : buttons_) control->apply_dark_mode(dark_mode);
}

void VLMComposerEditorToolbarViewController::set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) {
  // The base class must have the message first, because signature() below asks for it. The pointer
  // is moved from and must not be used after this.
  VLMComposerBaseViewController::set_composer_message(std::move(message));
  view();
  VLMToolbarExpandButton& button = expand_btn();
  expand_frame_ = {signature() ? 0.0 : 26.0, -my_minus, 30, 30};
  if (!button.get_parent()) fixed_->put(button, expand_frame_.x, expand_frame_.y);
  // On a later call the button already has its parent, and this move is what applies the new
  // message's margin.
  fixed_->move(button, expand_frame_.x, expand_frame_.y);
  button.set_size_request(30, 30);
  // Comes last because it lays out the row, which needs the view, the message and the expand
  // button in place.
  load_expand_state();
}
