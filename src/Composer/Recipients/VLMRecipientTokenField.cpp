/*
 * Shows finished addresses as labels in a flow box, with one text entry kept as its last child.
 * The address list and the entry's text are the whole state: objects() joins them, and set_objects
 * splits them again, rebuilds the labels and has the delegate write the message. Typing is
 * reported through a callback, while tokenize and edit_last_token move content between the entry
 * and the labels. A flag held during a rebuild keeps the field's own changes from being taken for
 * the user's.
 */
#include "Composer/Recipients/VLMRecipientTokenField.h"

#include "Composer/Recipients/VLMComposerTokenViewController.h"
#include "Composer/Recipients/VLMRecipientStyle.h"
#include "Toolkit/Layer/OVLAccessibility.h"

#include <glib.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/flowboxchild.h>
#include <gtkmm/label.h>
#include <gtkmm/text.h>

VLMRecipientTokenField::VLMRecipientTokenField() : Gtk::Box(Gtk::Orientation::VERTICAL) {
  vlm_install_recipient_style();
  add_css_class("recipient-field");
  set_hexpand(true);
  flow_ = Gtk::make_managed<Gtk::FlowBox>();
  flow_->set_selection_mode(Gtk::SelectionMode::NONE);
  flow_->set_homogeneous(false);
  flow_->set_min_children_per_line(1);
  flow_->set_max_children_per_line(1000);
  flow_->set_column_spacing(3);
  flow_->set_row_spacing(3);
  flow_->set_activate_on_single_click(false);
  flow_->set_valign(Gtk::Align::START);
  flow_->set_focusable(false);
  append(*flow_);

  text_ = Gtk::make_managed<Gtk::Text>();
  text_->set_hexpand(true);
  text_->set_width_chars(6);
  // Keeps pasted line breaks in the text, where the change handler below looks for them.
  text_->set_truncate_multiline(false);
  // Puts the entry into the flow box before the handlers are connected, so this first fill reports
  // nothing.
  rebuild({}, "");

  text_->signal_changed().connect([this] {
    if (setting_) return;
    const std::string typed = text_->get_text();
    // A line break (pasted) ends a token, as Return does.
    if (typed.find_first_of("\r\n") != std::string::npos) {
      // tokenize tells the delegate about the change itself, so on_user_changed is not called as
      // well.
      tokenize();
      return;
    }
    if (on_user_changed) on_user_changed();
  });
  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_leave().connect([this] {
    // A focus change caused by a rebuild in progress is not the end of editing.
    if (!setting_ && on_editing_ended) on_editing_ended();
  });
  text_->add_controller(focus);
}

VLMRecipientTokenField::~VLMRecipientTokenField() = default;

Gtk::Text& VLMRecipientTokenField::text() { return *text_; }

void VLMRecipientTokenField::set_title(const std::string& title) {
  // The row shows its title beside the field: no tooltip repeats it.
  ovl_accessibility::announce(*flow_, title);
  ovl_accessibility::announce(*text_, title);
}

VLMRecipientTokens VLMRecipientTokenField::objects() const {
  VLMRecipientTokens result;
  for (const auto& chip : chips_) result.emplace_back(chip);
  std::string typed = text_->get_text();
  if (!typed.empty()) result.emplace_back(std::move(typed));
  return result;
}

// Replaces the labels and the typed text in one step without telling the delegate; set_objects
// does that afterwards.
void VLMRecipientTokenField::rebuild(const std::vector<VLMComposerAddress>& addresses, const std::string& typed) {
  setting_ = true;
  // The text's place at the end stays (so does the focus); the chips before it are made again.
  Gtk::Widget* holder = text_->get_parent();
  // The flow box wraps each child in a box of its own, and that wrapper is what has to be compared
  // and kept out of the focus chain. The entry has no parent only on the first call.
  if (!holder) {
    flow_->append(*text_);
    holder = text_->get_parent();
    holder->set_focusable(false);
  }
  while (Gtk::Widget* child = flow_->get_first_child()) {
    if (child == holder) break;
    flow_->remove(*child);
  }
  chips_ = addresses;
  int place = 0;
  for (const auto& address : chips_) {
    auto* chip = Gtk::make_managed<Gtk::Label>(address.token_string());
    chip->add_css_class("recipient-token");
    chip->set_focusable(false);
    // Counting up from 0 keeps the labels in list order and ahead of the entry, which is the only
    // child left at this point.
    flow_->insert(*chip, place++);
    chip->get_parent()->set_focusable(false);
  }
  if (std::string(text_->get_text()) != typed) text_->set_text(typed);
  text_->set_position(-1);
  setting_ = false;
}

// Several texts are joined without a separator into the one entry, and they end up after all the
// addresses whatever their place in the list. The delegate is told last, when objects() already
// gives the new content.
void VLMRecipientTokenField::set_objects(const VLMRecipientTokens& objects) {
  std::vector<VLMComposerAddress> addresses;
  std::string typed;
  for (const auto& object : objects) {
    if (const auto* address = std::get_if<VLMComposerAddress>(&object)) {
      addresses.push_back(*address);
    } else {
      typed += std::get<std::string>(object);
    }
  }
  rebuild(addresses, typed);
  if (auto delegate = token_delegatex.lock()) delegate->write_recipients();
}

// With two chips and the entry's cursor after its third character the result is 5, the unit that
// edited_token_index expects.
std::size_t VLMRecipientTokenField::caret() const {
  const int position = text_->get_position();
  return chips_.size() + static_cast<std::size_t>(position < 0 ? 0 : position);
}

void VLMRecipientTokenField::tokenize() {
  const std::string typed = text_->get_text();
  // Blank text is left in the entry as it is.
  if (VLMRecipientTokenizer::trim_blanks(typed).empty() && typed.find_first_of("\r\n") == std::string::npos) return;
  VLMRecipientTokens objects = this->objects();
  std::vector<VLMComposerAddress> added;
  if (auto delegate = token_delegatex.lock()) {
    // The whole list goes through the delegate, finished addresses included, so the result can
    // replace everything the field holds.
    added = delegate->should_add_objects(objects);
  } else {
    added = VLMRecipientTokenizer::tokenize(objects);
  }
  VLMRecipientTokens result(added.begin(), added.end());
  set_objects(result);
  if (auto delegate = token_delegatex.lock()) delegate->control_text_did_change();
}

bool VLMRecipientTokenField::edit_last_token() {
  // Declines unless the cursor is at the very start of the entry and nothing is selected, so that
  // a false result can leave the key to delete text as usual.
  if (chips_.empty() || text_->get_position() != 0) return false;
  int start = 0, end = 0;
  if (text_->get_selection_bounds(start, end) && start != end) return false;
  std::vector<VLMComposerAddress> kept = chips_;
  const std::string edited = kept.back().token_string();
  kept.pop_back();
  VLMRecipientTokens objects(kept.begin(), kept.end());
  // With chips A and B and "xy" typed, A stays a chip and the entry holds B's token text followed
  // by "xy".
  objects.emplace_back(edited + text_->get_text());
  set_objects(objects);
  // The rebuild left the cursor at the end. Positions count characters and not bytes, hence the
  // UTF-8 length.
  text_->set_position(static_cast<int>(g_utf8_strlen(edited.c_str(), -1)));
  if (auto delegate = token_delegatex.lock()) delegate->control_text_did_change();
  return true;
}

// Measures the flow box for a given width without placing anything; a width of 0 or less means no
// layout yet and gives 0.
double VLMRecipientTokenField::content_height(double width) {
  if (width <= 0) return 0;
  int minimum = 0, natural = 0, minimum_baseline = 0, natural_baseline = 0;
  flow_->measure(Gtk::Orientation::VERTICAL, static_cast<int>(width), minimum, natural, minimum_baseline,
                 natural_baseline);
  return natural;
}

void VLMRecipientTokenField::set_editable(bool flag) {
  editable_ = flag;
  text_->set_editable(flag);
  text_->set_can_focus(flag);
}

void VLMRecipientTokenField::size_allocate_vfunc(int width, int height, int baseline) {
  Gtk::Box::size_allocate_vfunc(width, height, baseline);
  if (width != last_width_) {
    last_width_ = width;
    // Called during the allocation itself, after the children are placed; remembering the width
    // first stops a repeat for the same width.
    if (on_width_changed) on_width_changed();
  }
}
