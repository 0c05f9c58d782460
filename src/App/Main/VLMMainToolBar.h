// The main window's toolbar: one row of items along the top of the window. A blank spacer, four
// image buttons (new message, reply, archive, trash) that run their actions through the action
// manager, three community buttons that open web pages (only in builds other than the release
// build, by default), a flexible space and the search box. No item has a label or a tooltip.
// In a window narrower than the whole row the spacer gives way, so the toolbar never makes the
// window wider than its panes need.
// The four images are drawn black; in dark mode (the window's content controller says so when
// the items are made) each is a white copy of itself. reload_items makes the items again for
// the appearance of that moment. Main thread only.
#pragma once

#include "Shell/Interfaces/VLMSearchFieldProtocols.h"
#include "Core/Caches/VLMImage.h"
#include "Core/Config/VLMEnvironment.h"

#include <glibmm/extraclassinit.h>
#include <gtkmm/box.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMMainWindow;
class VLMShortcutCommands;

class VLMMainToolBar : public Glib::ExtraClassInit, public Gtk::Box {
 public:
  // The item identifiers.
  static constexpr const char* spacer = "spacer";
  static constexpr const char* new_mail = "new_mail";
  static constexpr const char* archive = "archive";
  static constexpr const char* trash = "trash";
  static constexpr const char* reply = "reply";
  static constexpr const char* searchbox = "searchbox";
  static constexpr const char* feedback = "feedback";
  static constexpr const char* slack = "slack";
  static constexpr const char* localize = "localize";
  static constexpr const char* flexible_space = "flexible_space";

  // The settings (user-defaults keys) of the community pages.
  static constexpr const char* feedback_url_key = "feedback_url";
  static constexpr const char* slack_url_key = "slack_url";
  static constexpr const char* localize_url_key = "localize_url";

  static constexpr double s_w = 345.0;  // the spacer's width
  static constexpr int spacer_height = 10;
  static constexpr int community_button_width = 80;
  static constexpr int community_button_height = 20;
  static constexpr int search_width = 340;
  static constexpr int search_height = 25;

  // The toolbar for the window: its own identifier "preference_toolbar", the window kept
  // weakly, the community addresses read from the settings; its items are made from the
  // default list. `commands` null: the shared action and account managers.
  static std::unique_ptr<VLMMainToolBar> make(VLMMainWindow& window, std::shared_ptr<VLMShortcutCommands> commands = nullptr);
  VLMMainToolBar(VLMMainWindow* window, std::shared_ptr<VLMShortcutCommands> commands);
  ~VLMMainToolBar() override;

  // Every identifier the toolbar knows, in order.
  static std::vector<std::string> allowed_items();
  // The default list of a build: the release build (prd) leaves out the community buttons;
  // every other build, and no environment, has the whole list.
  static std::vector<std::string> default_items(std::optional<VLMEnvironment> environment);
  // The default list of the running build (the configuration's environment).
  static std::vector<std::string> default_item_identifiers();
  // No item is selectable.
  static std::vector<std::string> selectable_items() { return {}; }

  // The image of an image button ("compose_menubtn" …) as loaded, or its white copy for the dark
  // appearance; null for a name without an image.
  static std::shared_ptr<const VLMImage> button_image(const std::string& name, bool dark);
  // The image name of an identifier's button; empty for the items without an image.
  static std::string image_name(const std::string& identifier);
  // The title of an image button, its action's ("Reply" …): its tooltip and its name for screen
  // readers; empty for the items without an image.
  static std::string button_title(const std::string& identifier);
  // A community page setting as an address to open: an absolute http or https URL; nothing for
  // an empty or unparsable text (or any other scheme).
  static std::optional<std::string> parse_page_url(const std::string& text);

  // Removes every item, then makes the default list's items again in order.
  void reload_items();

  // The click of an item: the four command buttons run their actions (the three with the
  // selected threads of this moment), the community buttons open their pages; any other
  // identifier does nothing.
  void toolbar_action(const std::string& identifier);

  // The search box controller, made on first use (the installed factory, else the plain box)
  // and never replaced.
  const std::shared_ptr<VLMToolbarSearchController>& search_field_controller();

  // The identifiers of the items shown, in order.
  std::vector<std::string> item_identifiers() const;
  // The widget of the item shown under the identifier (the fixed-size item for views), or null.
  Gtk::Widget* item_widget(const std::string& identifier) const;
  // The image an image button shows now, or null.
  std::shared_ptr<const VLMImage> item_image(const std::string& identifier) const;

  std::optional<std::string> slack_url;
  std::optional<std::string> feedback_url;
  std::optional<std::string> localize_url;
  const std::string identifier = "preference_toolbar";

 private:
  struct Item {
    std::string identifier;
    // A fixed-size item's content, after the item in the order of ending.
    std::unique_ptr<Gtk::Widget> inner;
    std::unique_ptr<Gtk::Widget> widget;
    std::shared_ptr<const VLMImage> image;
  };
  Item make_item(const std::string& identifier);
  // Tab and Shift+Tab go through the items in the row's order (GTK would order them by their
  // vertical centres first, and the items' heights differ); false when the focus leaves the row.
  bool focus_in_row_order(Gtk::DirectionType direction);
  friend struct VLMMainToolBarFocus;
  bool window_is_dark() const;

  VLMMainWindow* window_;
  std::shared_ptr<VLMShortcutCommands> commands_;
  std::shared_ptr<VLMToolbarSearchController> search_field_controller_;
  std::vector<Item> items_;
};
