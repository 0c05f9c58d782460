/*
 * Builds the welcome sheet from widgets pinned at fixed distances, paints its gradient and passes
 * the answer on. load_view makes the view and names the controller as its draw delegate;
 * view_did_load then installs the style and adds the widgets, whose click handlers hold the
 * controller weakly. go_on ends the sheet: it reads the answer, gives it to the receiver if that
 * still lives, stops the modal run and closes the window.
 */
#include "Accounts/SignIn/VLMAddAccountViewController.h"

#include "Accounts/SignIn/VLMNewsLetterWindow.h"
#include "BuildSettings.h"
#include "Core/Config/VLMAppDisplayTitle.h"
#include "Platform/UI/DisplayCss.h"
#include "Platform/UI/ModalRun.h"
#include "Platform/UI/Resources.h"
#include "Platform/UI/UriLauncher.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMLabel.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/picture.h>
#include <gtkmm/snapshot.h>
#include <pangomm/attrlist.h>
#include <pangomm/fontmap.h>

namespace {

constexpr const char* kTitleFamily = "SF Pro Display";

// The sheet's look that constraints do not give: compact link buttons and the GO button's size.
constexpr const char* kStyle = R"(
button.vlm-welcome-link { min-height: 0; min-width: 0; padding: 0 2px; font-size: 10pt; }
button.vlm-welcome-link label { padding: 0; }
button.vlm-welcome-go { min-height: 0; padding: 0 8px; }
)";

void install_style() {
  nova::ui::install_display_css(kStyle);
}

// Searches the font map of the widget's own Pango context. The check is needed because Pango
// silently substitutes another font for a missing family, which would then appear at the larger
// size.
bool has_font_family(Gtk::Widget& widget, const char* family) {
  for (const auto& known : widget.get_pango_context()->get_font_map()->list_families()) {
    if (known->get_name() == family) return true;
  }
  return false;
}

// The title: the product's display font at 55 points where it is installed, else the system
// font at 36 points; dark grey (brightness 0.2), centred.
void style_title(Gtk::Label& label) {
  Pango::FontDescription font;
  if (has_font_family(label, kTitleFamily)) {
    font.set_family(kTitleFamily);
    // Pango counts font sizes in 1/PANGO_SCALE of a point: 55 * 1024 = 56320.
    font.set_size(55 * PANGO_SCALE);
  } else {
    // Starting from the label's own description keeps the system family and style; only the size
    // changes.
    font = label.get_pango_context()->get_font_description();
    font.set_size(36 * PANGO_SCALE);
  }
  Pango::AttrList attributes;
  auto font_attribute = Pango::Attribute::create_attr_font_desc(font);
  attributes.insert(font_attribute);
  // Colour channels have 16 bits: 0x3333 / 0xffff = 13107 / 65535 = 0.2.
  auto color = Pango::Attribute::create_attr_foreground(0x3333, 0x3333, 0x3333);
  attributes.insert(color);
  // The attributes are given no range, so they cover the whole text whatever its length.
  label.set_attributes(attributes);
  label.set_xalign(0.5);
  // xalign places the text within the label; justify centres the lines of a wrapped text against
  // each other.
  label.set_justify(Gtk::Justification::CENTER);
}

// The button is managed: the container it is added to takes ownership.
Gtk::Button* make_link(const char* title) {
  auto* button = Gtk::make_managed<Gtk::Button>(title);
  button->set_has_frame(false);
  button->set_opacity(0.5);
  button->add_css_class("vlm-welcome-link");
  if (auto* label = dynamic_cast<Gtk::Label*>(button->get_child())) label->set_xalign(0);
  return button;
}

}  // namespace

std::string VLMAddAccountViewController::privacy_policy_url;
std::string VLMAddAccountViewController::terms_of_service_url;

VLMAddAccountViewController::VLMAddAccountViewController() = default;
VLMAddAccountViewController::~VLMAddAccountViewController() = default;

// go_on recognises this window type and closes it through close_from_sheet.
std::unique_ptr<Gtk::Window> VLMAddAccountViewController::make_generated_window() {
  return std::make_unique<VLMNewsLetterWindow>();
}

void VLMAddAccountViewController::load_view() {
  auto view = std::make_unique<VLMControllerDrawView>();
  view->name = "VLMAddAccountViewController";
  // shared_from_this needs a controller that a shared_ptr already owns, so the view must not be
  // loaded from the constructor.
  view->draw_delegatex =
      std::static_pointer_cast<VLMAddAccountViewController>(shared_from_this());
  set_view(std::move(view));
}

void VLMAddAccountViewController::view_did_load() {
  VLMViewController::view_did_load();
  install_style();
  // The reference cast throws std::bad_cast for another kind of view, so whatever load_view
  // installs must derive from VLMControllerView.
  auto& root = dynamic_cast<VLMControllerView&>(view());
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  // Wraps a member function as a click handler. The weak pointer keeps the buttons from prolonging
  // the controller's life, while the locked `self` holds the controller until the method returns,
  // which matters for go_on because it closes the window.
  auto action = [weak](void (VLMAddAccountViewController::*method)()) {
    return [weak, method] {
      if (auto self = std::static_pointer_cast<VLMAddAccountViewController>(weak.lock())) ((*self).*method)();
    };
  };

  auto* icon = Gtk::make_managed<Gtk::Picture>();
  icon->set_paintable(nova::ui::image_named("velnova_icon"));
  icon->set_can_shrink(true);
  root.add_subview(*icon);
  pin_top(*icon, 50);
  pin_width(*icon, 256);
  pin_height(*icon, 256);
  center_x_in_superview(*icon);

  Gtk::Label* title = make_label();
  // A non-empty app_display_title takes precedence over the title from the build settings.
  title->set_text(!app_display_title.empty() ? app_display_title : std::string(nova::build::display_title));
  style_title(*title);
  root.add_subview(*title);
  pin_top(*title, 300);
  pin_left(*title, 30);
  pin_right(*title, 30);
  pin_height(*title, 80);

  go_button_ = Gtk::make_managed<Gtk::Button>("GO");
  go_button_->add_css_class("vlm-welcome-go");
  go_button_->signal_clicked().connect(action(&VLMAddAccountViewController::go_on));
  root.add_subview(*go_button_);
  pin_bottom(*go_button_, 40);
  pin_right(*go_button_, 30);
  pin_width(*go_button_, 200);
  pin_height(*go_button_, 30);

  privacy_button_ = make_link("Privacy Policy");
  privacy_button_->signal_clicked().connect(action(&VLMAddAccountViewController::privacy_policy));
  root.add_subview(*privacy_button_);
  pin_top(*privacy_button_, 20);
  pin_left(*privacy_button_, 30);
  pin_width(*privacy_button_, 100);
  pin_height(*privacy_button_, 20);

  terms_button_ = make_link("Term of Service");
  terms_button_->signal_clicked().connect(action(&VLMAddAccountViewController::term_of_service));
  root.add_subview(*terms_button_);
  pin_top(*terms_button_, 20);
  pin_right(*terms_button_, 10);
  pin_width(*terms_button_, 100);
  pin_height(*terms_button_, 20);
}

void VLMAddAccountViewController::apply_appearance() {
  // The gradient reads dark_mode while drawing, so a redraw is all that a change of appearance
  // needs here.
  if (is_view_loaded()) view().queue_draw();
}

void VLMAddAccountViewController::draw_background(Gtk::Snapshot& snapshot, const VLMRect& rect) {
  // Top to bottom: from clear white to white (white at alpha 0.2 in the dark appearance).
  const graphene_rect_t bounds = GRAPHENE_RECT_INIT(static_cast<float>(rect.x), static_cast<float>(rect.y),
                                                    static_cast<float>(rect.width), static_cast<float>(rect.height));
  const graphene_point_t start = GRAPHENE_POINT_INIT(static_cast<float>(rect.x), static_cast<float>(rect.y));
  // The end has the same x as the start, which makes the gradient vertical.
  const graphene_point_t end =
      GRAPHENE_POINT_INIT(static_cast<float>(rect.x), static_cast<float>(rect.y + rect.height));
  // Both stops are white and only alpha varies: halfway down it is 0.5 in the light appearance and
  // 0.1 in the dark one.
  const GskColorStop stops[2] = {
      {0.0f, {1.0f, 1.0f, 1.0f, 0.0f}},
      {1.0f, {1.0f, 1.0f, 1.0f, dark_mode ? 0.2f : 1.0f}},
  };
  gtk_snapshot_append_linear_gradient(snapshot.gobj(), &bounds, &start, &end, stops, 2);
}

void VLMAddAccountViewController::go_on() {
  // A check box that was never made counts as "no".
  const bool push = push_btn && push_btn->get_active();
  const bool newsletter = newsletter_btn && newsletter_btn->get_active();
  // With the receiver gone the answer is dropped, but the sheet still closes.
  if (auto receiver = add_account_result_delgatex.lock()) {
    receiver->finish_operation(VLMAccountPushNewsletterChoose{push, newsletter}, std::nullopt, true);
  }
  // Stopped only after the answer is delivered, so that the receiver has it before the code that
  // waits on the modal run continues.
  nova::ui::ModalRun::stop();
  // The cast also gives null when there is no window; the second branch then does nothing either.
  if (auto* own = dynamic_cast<VLMNewsLetterWindow*>(window())) {
    own->close_from_sheet();
  } else if (Gtk::Window* sheet = window()) {
    sheet->close();
  }
}

void VLMAddAccountViewController::privacy_policy() { nova::ui::open_uri(privacy_policy_url); }

void VLMAddAccountViewController::term_of_service() { nova::ui::open_uri(terms_of_service_url); }
