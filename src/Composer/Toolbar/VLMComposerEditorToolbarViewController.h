// The formatting toolbar above the HTML editor of a composer and of the signature editor. It
// shows a short row of insert controls (link, image, attachment) or, once its expand button is
// on, the long row of formatting controls; the choice is one user-defaults flag shared by every
// editor. Every control stands for an editor command that goes to the delegate (the editor
// pane); the page's selection reports come back through update_selection and are mirrored in
// the controls. A signature's toolbar has no attachment and list controls. Main thread only.
#pragma once

#include "Composer/Base/VLMComposerBaseViewController.h"
#include "Composer/Editor/VLMComposerEditorToolbarProtocols.h"
#include "Composer/Toolbar/VLMComposerEditorToolbarButtonProtocol.h"
#include "Composer/Toolbar/VLMComposerEditorToolbarLinkViewController.h"
#include "Composer/Toolbar/VLMToolbarExpandButton.h"
#include "Platform/UI/FileChooser.h"
#include "Toolkit/Helpers/VLMGeometry.h"

#include <glib.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Fixed;
}

class VLMComposerEditorToolbarViewController : public VLMComposerBaseViewController,
                                               public VLMComposerEditorToolbar,
                                               public VLMComposerEditorToolbarButtonEventProtocol,
                                               public VLMComposerEditorToolbarLinkViewControllerProtocol {
 public:
  VLMComposerEditorToolbarViewController();
  ~VLMComposerEditorToolbarViewController() override;

  static constexpr const char* toolbar_expanded_key = "toolbar_expanded_key";
  static constexpr double my_minus = 4.0;
  static constexpr auto slide_duration = std::chrono::milliseconds(250);

  std::weak_ptr<VLMComposerEditorToolbarViewControllerProtocol> composer_editor_toolbar_delegatex;
  // The last selection state the page reported.
  nlohmann::json my_last_selection = nlohmann::json::object();
  // The file chooser the image and attachment panels use (the desktop's unless replaced).
  using FileChooser = std::function<void(const nova::ui::FileChooserOptions&, Gtk::Window*, nova::ui::FileChooserCompletion)>;
  FileChooser choose_files = nova::ui::choose_files;

  const std::vector<editor_command>& extended_commands() const;
  const std::vector<editor_command>& basic_commands() const;
  // One control per entry of extended_commands, in that order, made at the first layout.
  const std::vector<std::shared_ptr<VLMComposerEditorToolbarButtonProtocol>>& toolbar_buttons();
  // Shows the row (a signature's without attach_file and the lists), sliding unless asked not to.
  void set_commands(std::vector<editor_command> commands, bool without_animation);
  VLMToolbarExpandButton& expand_btn();
  // The long row when the stored flag is positive, else the short one; no animation.
  void load_expand_state();
  void on_command(editor_command command, const nlohmann::json& value) override;
  // Saves the page's selection, then asks for the address.
  void show_link_sheet();
  void insert_link(const std::string& text) override;
  // Asks for files (several) and hands them to the delegate as attach_file.
  void attach_file();
  void set_enabled(bool flag) override;
  void update_selection(const nlohmann::json& state) override;
  // The first control bound to the command; null when there is none.
  std::shared_ptr<VLMComposerEditorToolbarButtonProtocol> button_for_command(editor_command command);

  void setup_view() override;
  void apply_appearance() override;
  void set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) override;
  // The expand button was toggled by the user.
  void act_toolbar_expand();

  // Where the layout puts a control (its final place while it slides); the commands shown.
  VLMRect frame_of(const VLMComposerEditorToolbarButtonProtocol& control) const;
  VLMRect expand_frame() const { return expand_frame_; }
  const std::vector<editor_command>& shown_commands() const { return shown_; }
  // True while the controls slide to their new places.
  bool animating() const { return tick_id_ != 0; }
  // The link sheet shown now, if any.
  std::shared_ptr<VLMComposerEditorToolbarLinkViewController> link_sheet() const { return link_sheet_.lock(); }

 private:
  void layout_buttons(const std::vector<editor_command>& commands, bool animated);
  void choose_image();
  void place(VLMComposerEditorToolbarButtonProtocol& control, const VLMRect& frame, bool visible);
  void step_slide(double progress);
  bool signature() const;
  std::shared_ptr<VLMComposerEditorToolbarViewController> self();

  std::vector<std::shared_ptr<VLMComposerEditorToolbarButtonProtocol>> buttons_;
  std::unique_ptr<VLMToolbarExpandButton> expand_btn_;
  Gtk::Fixed* fixed_ = nullptr;
  std::map<const VLMComposerEditorToolbarButtonProtocol*, VLMRect> frames_;
  std::map<const VLMComposerEditorToolbarButtonProtocol*, VLMRect> slide_from_;
  VLMRect expand_frame_;
  std::vector<editor_command> shown_;
  std::weak_ptr<VLMComposerEditorToolbarLinkViewController> link_sheet_;
  guint tick_id_ = 0;
  gint64 slide_start_ = 0;
  bool expanding_ = false;  // the expand button is being set, not toggled by the user
};
