// The ten Gmail label colours offered for user labels, in menu order, and keyed by their hex
// value (a folder's stored colour text finds its entry), and the colour menu built from them.
// Main thread only.
#pragma once

#include "Accounts/Palette/VLMGmailLabelColor.h"

#include <glibmm/refptr.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gdk {
class Texture;
}
namespace Gio {
class Menu;
}
namespace Glib {
class VariantBase;
}

class VLMGmailPalette {
 public:
  using Entry = std::shared_ptr<const VLMGmailLabelColor>;

  // The one palette, made once (thread-safe) with both fields absent.
  static VLMGmailPalette& shared();
  VLMGmailPalette() = default;

  std::optional<std::vector<Entry>> my_gmail_label_colors;
  std::optional<std::map<std::string, Entry>> my_gmail_label_colors_map;

  // The colour pop-up menu for recolouring a label: one item per entry, in list order (the
  // palette is loaded first when it has not been), titled with the entry's name and showing the
  // application image "folder_full" painted in the entry's colour. Each item activates `action`
  // (a detailed action name with its group, as "win.label-color"; the group is the action's
  // target) with the parameter (context, entry's hex) of type `menu_parameter_type`;
  // menu_choice reads it back.
  Glib::RefPtr<Gio::Menu> color_menu(const std::optional<std::string>& context, const std::string& action);
  // The same with `image` in place of "folder_full"; items have no image when it is null.
  Glib::RefPtr<Gio::Menu> color_menu(const std::optional<std::string>& context, const std::string& action,
                                     const Glib::RefPtr<Gdk::Texture>& image);

  // What a colour-menu item carries: the context given to color_menu (a folder's zguid, or
  // nothing) and the chosen entry.
  struct MenuChoice {
    std::optional<std::string> context;
    Entry entry;
  };
  static constexpr const char* menu_parameter_type = "(mss)";
  // The choice of an activated item, from the action's parameter; nothing when the parameter is
  // not of `menu_parameter_type` or names no entry of the palette.
  std::optional<MenuChoice> menu_choice(const Glib::VariantBase& parameter);

  // Fills both fields with ten new entries (again on every call), the map keyed by `hex`.
  void load_colors();

  // Gmail's published label colours: (name, hex) in menu order.
  struct Swatch {
    const char* name;
    const char* hex;
  };
  static const std::vector<Swatch>& swatches();
};
