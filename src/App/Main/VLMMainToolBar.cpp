/*
 * Builds the toolbar's row and answers its clicks and Tab moves. reload_items takes the identifier
 * list for the configured environment, make_item turns each identifier into a widget, and a click
 * comes back with the identifier to toolbar_action, which runs an action or opens a page. The
 * lookup tables for command buttons and community titles decide which kind of item an identifier
 * gives. The search controller is kept apart from the items, so rebuilding the row reuses it. A
 * class hook sends GTK's Tab handling to focus_in_row_order.
 */
#include "App/Main/VLMMainToolBar.h"

#include "Actions/Presentation/VLMActionUIInfo.h"
#include "App/Main/VLMMainPaneFactories.h"
#include "App/Main/VLMMainWindow.h"
#include "App/Main/VLMPlainSearchBox.h"
#include "App/Main/VLMToolbarItemView.h"
#include "App/Shortcuts/VLMShortcutCommands.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Utilities/Color.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/UI/UriLauncher.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Helpers/VLMApplicationImages.h"
#include "Toolkit/Layer/OVLAccessibility.h"

#include <gdkmm/memorytexture.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/picture.h>

#include <map>

namespace {

// The image and the action type of each command button.
struct ToolbarCommand {
  const char* identifier;
  const char* image;
  vlm_action_type action;
  // Whether a click passes the selected threads along with the action.
  bool with_selection;
};
// Image, title and click behaviour are all looked up here. Another command button needs a row in
// this table as well as its identifier in allowed_items and default_items.
constexpr ToolbarCommand toolbar_commands[] = {
    {VLMMainToolBar::new_mail, "compose_menubtn", vlm_action_type::compose, false},
    {VLMMainToolBar::reply, "reply_menubtn", vlm_action_type::reply, true},
    {VLMMainToolBar::archive, "archive_menubtn", vlm_action_type::archive, true},
    {VLMMainToolBar::trash, "trash_menubtn", vlm_action_type::trash, true},
};

// The pointer refers to the static table, so it stays valid; null tells callers that the
// identifier is not a command button.
const ToolbarCommand* toolbar_command(const std::string& identifier) {
  for (const ToolbarCommand& command : toolbar_commands) {
    if (identifier == command.identifier) return &command;
  }
  return nullptr;
}

// The title of each community button.
const std::map<std::string, std::string>& community_titles() {
  static const std::map<std::string, std::string> titles{
      {VLMMainToolBar::feedback, "Feedback"}, {VLMMainToolBar::slack, "Slack"}, {VLMMainToolBar::localize, "Localize"}};
  return titles;
}

std::optional<std::string> page_setting(const char* key) {
  // A missing setting is treated as an empty one, and both give no address.
  return VLMMainToolBar::parse_page_url(nova::UserDefaults::standard().string_for_key(key).value_or(""));
}

Glib::RefPtr<Gdk::Texture> toolbar_texture(const VLMImage& image) {
  // Bytes::create copies the pixels, so the texture does not depend on the image staying alive.
  auto bytes = Glib::Bytes::create(image.pixels.data(), image.pixels.size());
  // The last argument is the length of a row in bytes, four per pixel: an image 24 pixels wide has
  // rows of 96 bytes. The cast comes first so that the product is computed as gsize.
  return Gdk::MemoryTexture::create(image.width, image.height, Gdk::MemoryTexture::Format::R8G8B8A8, bytes,
                                    static_cast<gsize>(image.width) * 4);
}

}  // namespace

// The toolbar's GTK class: its focus step goes through the items in the row's order.
struct VLMMainToolBarFocus {
  // The parent class's focus handler, saved by class_init; it still serves the arrow directions
  // and any widget that is not a VLMMainToolBar.
  static gboolean (*box_focus)(GtkWidget*, GtkDirectionType);
  static gboolean focus(GtkWidget* widget, GtkDirectionType direction) {
    auto* toolbar = dynamic_cast<VLMMainToolBar*>(Glib::wrap(widget, false));
    if (toolbar && (direction == GTK_DIR_TAB_FORWARD || direction == GTK_DIR_TAB_BACKWARD))
      return toolbar->focus_in_row_order(static_cast<Gtk::DirectionType>(direction));
    return box_focus(widget, direction);
  }
  static void class_init(void* g_class, void*) {
    GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(g_class);
    // Read from the parent class, so that the fallback in focus cannot end up calling itself.
    box_focus = GTK_WIDGET_CLASS(g_type_class_peek_parent(g_class))->focus;
    widget_class->focus = &focus;
  }
};
gboolean (*VLMMainToolBarFocus::box_focus)(GtkWidget*, GtkDirectionType) = nullptr;

std::unique_ptr<VLMMainToolBar> VLMMainToolBar::make(VLMMainWindow& window, std::shared_ptr<VLMShortcutCommands> commands) {
  return std::make_unique<VLMMainToolBar>(&window, std::move(commands));
}

// The name given to ObjectBase makes GTK register a type of its own for the toolbar, and
// ExtraClassInit attaches class_init to that type, so other Gtk::Box widgets keep their focus
// handling. Both must be set up before the Gtk::Box base is constructed, which is when the type is
// registered.
VLMMainToolBar::VLMMainToolBar(VLMMainWindow* window, std::shared_ptr<VLMShortcutCommands> commands)
    : Glib::ObjectBase("VLMMainToolBar"),
      Glib::ExtraClassInit(&VLMMainToolBarFocus::class_init),
      Gtk::Box(Gtk::Orientation::HORIZONTAL, 6),
      slack_url(page_setting(slack_url_key)),
      feedback_url(page_setting(feedback_url_key)),
      localize_url(page_setting(localize_url_key)),
      window_(window),
      commands_(commands ? std::move(commands) : std::make_shared<VLMShortcutCommands>()) {
  set_name("VLMMainToolBar");
  add_css_class("toolbar");
  reload_items();
}

VLMMainToolBar::~VLMMainToolBar() {
  // The widgets belong to items_, not to the box, so each leaves the box before its unique_ptr
  // deletes it.
  for (Item& item : items_) remove(*item.widget);
}

std::vector<std::string> VLMMainToolBar::allowed_items() {
  return {spacer, new_mail, reply, archive, trash, feedback, slack, localize, flexible_space, searchbox};
}

std::vector<std::string> VLMMainToolBar::default_items(std::optional<VLMEnvironment> environment) {
  if (environment == VLMEnvironment::prd) return {spacer, new_mail, reply, archive, trash, flexible_space, searchbox};
  return allowed_items();
}

std::vector<std::string> VLMMainToolBar::default_item_identifiers() {
  return default_items(VLMConfig::shared().environment);
}

std::string VLMMainToolBar::image_name(const std::string& identifier) {
  const ToolbarCommand* command = toolbar_command(identifier);
  return command ? command->image : "";
}

std::string VLMMainToolBar::button_title(const std::string& identifier) {
  const ToolbarCommand* command = toolbar_command(identifier);
  if (!command) return "";
  const std::shared_ptr<const VLMActionUIInfo> info = VLMActionUtility::ui_info(command->action);
  return info ? info->name : "";
}

std::shared_ptr<const VLMImage> VLMMainToolBar::button_image(const std::string& name, bool dark) {
  std::shared_ptr<const VLMImage> image = vlm_application_image(name);
  if (!image || !dark) return image;
  return VLMAttachmentUtility::tint_image(image, nova::Color::grey(1));
}

// g_uri_parse rejects text without a scheme, such as "example/page"; "mailto:someone" parses but
// fails the scheme test. Scheme case is ignored, and an accepted text is returned unchanged.
std::optional<std::string> VLMMainToolBar::parse_page_url(const std::string& text) {
  if (text.empty()) return std::nullopt;
  GError* error = nullptr;
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    g_clear_error(&error);
    return std::nullopt;
  }
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  // scheme and host point into uri, so the verdict has to be reached before the unref below.
  const bool web = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
                   host && *host;
  g_uri_unref(uri);
  if (!web) return std::nullopt;
  return text;
}

bool VLMMainToolBar::window_is_dark() const {
  // The constructor accepts a null window; the toolbar then uses the light images.
  if (!window_) return false;
  const std::shared_ptr<VLMViewController> content = window_->content_view_controller();
  return content && content->dark_mode;
}

// Every branch sets item.widget, because the code after the branches and reload_items both
// dereference it.
VLMMainToolBar::Item VLMMainToolBar::make_item(const std::string& id) {
  Item item;
  item.identifier = id;
  if (id == spacer) {
    // Blank, it is the item that gives way when the window is narrower than the whole row.
    item.widget = VLMToolbarItemView::blank(static_cast<int>(s_w), spacer_height);
  } else if (const ToolbarCommand* command = toolbar_command(id)) {
    auto button = std::make_unique<Gtk::Button>();
    button->set_has_frame(false);
    // A mouse click leaves the keyboard focus where it was, while Tab can still reach the button.
    button->set_focus_on_click(false);
    item.image = button_image(command->image, window_is_dark());
    if (item.image) {
      auto picture = Gtk::make_managed<Gtk::Picture>(toolbar_texture(*item.image));
      // Makes the picture ask for at least the image's own size, so a narrow row cannot scale it
      // down.
      picture->set_can_shrink(false);
      button->set_child(*picture);
    }
    // An image alone says nothing to a screen reader: the button carries its action's title.
    ovl_accessibility::name_control(*button, button_title(id));
    // id is captured by copy because the parameter refers to a string in reload_items' temporary
    // list, which is gone by the time of a click.
    button->signal_clicked().connect([this, id] { toolbar_action(id); });
    item.widget = std::move(button);
  } else if (auto title = community_titles().find(id); title != community_titles().end()) {
    auto button = std::make_unique<Gtk::Button>(title->second);
    button->signal_clicked().connect([this, id] { toolbar_action(id); });
    // The view gets only a bare pointer; item.inner takes over the button. Members are destroyed
    // in reverse order of declaration, so the view goes before the button it shows.
    item.widget = std::make_unique<VLMToolbarItemView>(community_button_width, community_button_height, button.get());
    item.inner = std::move(button);
  } else if (id == searchbox) {
    // The view belongs to the search controller, so item.inner stays empty here.
    Gtk::Widget& view = search_field_controller()->search_view();
    item.widget = std::make_unique<VLMToolbarItemView>(search_width, search_height, &view);
  } else if (id == flexible_space) {
    auto space = std::make_unique<Gtk::Box>();
    // Takes the row's spare width, which pushes the search box to the far end.
    space->set_hexpand(true);
    item.widget = std::move(space);
  } else {
    // An unknown identifier still gets an empty box, so the row has one widget per identifier.
    item.widget = std::make_unique<Gtk::Box>();
  }
  item.widget->set_name(id);
  return item;
}

void VLMMainToolBar::reload_items() {
  // The search view outlives its item (its controller keeps it): the old item lets it go first.
  for (Item& item : items_) remove(*item.widget);
  items_.clear();
  for (const std::string& id : default_item_identifiers()) {
    // Stored before it is appended. When the vector grows, only the unique_ptrs move; the widgets
    // keep their addresses, so the box's children stay valid.
    items_.push_back(make_item(id));
    append(*items_.back().widget);
  }
}

// Finds the item that holds the focus and tries its neighbours in the direction of travel. When
// the focus comes from outside, the search starts at the near end: with 10 items, Shift+Tab begins
// at index 9.
bool VLMMainToolBar::focus_in_row_order(Gtk::DirectionType direction) {
  const bool forward = direction == Gtk::DirectionType::TAB_FORWARD;
  const int count = static_cast<int>(items_.size());
  const int step = forward ? 1 : -1;
  int next = forward ? 0 : count - 1;
  if (Gtk::Widget* holder = get_focus_child()) {
    for (int i = 0; i < count; ++i) {
      if (items_[i].widget.get() != holder) continue;
      // The focus may move on inside the item first (the search box's parts).
      if (holder->child_focus(direction)) return true;
      next = i + step;
      break;
    }
  }
  for (; next >= 0 && next < count; next += step) {
    // Items with nothing to focus, such as the blank spaces, answer false and are passed over.
    if (items_[next].widget->child_focus(direction)) return true;
  }
  return false;
}

void VLMMainToolBar::toolbar_action(const std::string& id) {
  if (const ToolbarCommand* command = toolbar_command(id)) {
    // The selection is read at the moment of the click. Compose passes an empty optional, which is
    // distinct from a selection containing no threads.
    commands_->run_action(command->action,
                          command->with_selection ? std::optional<VLMThreadRefs>(commands_->selected_threads()) : std::nullopt);
    return;
  }
  // Two levels of absence: a null pointer means the identifier is no community button, an empty
  // optional means that its page has no usable address. Either way the click does nothing.
  const std::optional<std::string>* page = id == feedback ? &feedback_url
                                           : id == slack  ? &slack_url
                                           : id == localize ? &localize_url
                                                            : nullptr;
  if (page && *page) nova::ui::open_uri(**page);
}

const std::shared_ptr<VLMToolbarSearchController>& VLMMainToolBar::search_field_controller() {
  if (!search_field_controller_) {
    if (const auto& factory = nova::app::main_pane_factories().search_box) search_field_controller_ = factory();
    // Covers both a missing factory and one that answered null. The constructor already reaches
    // this through reload_items, so a factory installed after the toolbar is made has no effect on
    // it.
    if (!search_field_controller_) search_field_controller_ = std::make_shared<VLMPlainSearchBox>();
  }
  return search_field_controller_;
}

std::vector<std::string> VLMMainToolBar::item_identifiers() const {
  std::vector<std::string> ids;
  for (const Item& item : items_) ids.push_back(item.identifier);
  return ids;
}

// The pointer is good only until the next reload_items, which destroys the widgets.
Gtk::Widget* VLMMainToolBar::item_widget(const std::string& id) const {
  for (const Item& item : items_) {
    if (item.identifier == id) return item.widget.get();
  }
  return nullptr;
}

// Null stands both for an identifier not in the row and for an item without an image.
std::shared_ptr<const VLMImage> VLMMainToolBar::item_image(const std::string& id) const {
  for (const Item& item : items_) {
    if (item.identifier == id) return item.image;
  }
  return nullptr;
}
