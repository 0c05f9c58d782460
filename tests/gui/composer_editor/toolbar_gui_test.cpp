// The formatting toolbar of the editor pane: its two rows for a message and for a signature,
// the stored expand state, the page's selection mirrored in its controls, and the commands its
// controls, the link sheet and the image chooser hand to the pane.
#include "EditorFixture.h"

#include "Composer/Attachments/VLMComposerAttachmentViewController.h"
#include "Composer/Toolbar/VLMComposerEditorToolbarButton.h"
#include "Composer/Toolbar/VLMComposerEditorToolbarPopUpButton.h"
#include "Composer/Toolbar/VLMComposerEditorToolbarViewController.h"
#include "Composer/Toolbar/VLMToolbarColorWell.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/entry.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using nova::test::wait_until;
using ec = editor_command;
using Toolbar = VLMComposerEditorToolbarViewController;

// Stands for the editor pane: records every command; backup_range completes unless told to fail.
class RecordingEditor : public VLMComposerEditorToolbarViewControllerProtocol {
 public:
  struct Sent {
    editor_command command;
    nlohmann::json arguments;
  };
  void handle_toolbar_command(editor_command command, nlohmann::json arguments,
                              VLMComposerMacEditorJavascriptManager::CommandCompletion completion) override {
    // The command is recorded before the completion runs, and the completion runs inside this
    // call. Whatever the toolbar does in answer to it therefore comes later in the list.
    sent.push_back({command, arguments});
    if (completion && !(command == ec::backup_range && fail_backup)) completion("");
  }
  std::vector<Sent> sent;
  bool fail_backup = false;
};

// The composer's side of the pane, with the real attachment strip behind it; it notes whether
// adding an inline image marked the message.
class StripOwner : public VLMComposerEditorViewControllerProtocol {
 public:
  StripOwner(std::shared_ptr<VLMComposerAttachmentViewController> strip, std::shared_ptr<CountingModel> model)
      : strip(std::move(strip)), model(std::move(model)) {}
  std::optional<fs::path> add_internal_attachment(const fs::path& file) override {
    // The marks are compared around the strip's call alone, so marks the model gets at other
    // times, such as while it is bound, do not count.
    const int before = model->marks;
    auto copy = strip->add_internal_attachment(file);
    marks_by_add += model->marks - before;
    return copy;
  }
  void add_external_attachment(const fs::path& file) override { strip->add_external_attachment(file); }
  std::shared_ptr<VLMComposerAttachmentViewController> strip;
  std::shared_ptr<CountingModel> model;
  int marks_by_add = 0;
};

class ToolbarTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // The expand state outlives a test in the user defaults. It is cleared here, before a test
    // binds its message, and again in TearDown, so each test starts with the short row and leaves
    // nothing to the next.
    nova::UserDefaults::standard().remove(Toolbar::toolbar_expanded_key);
  }
  void TearDown() override {
    nova::UserDefaults::standard().remove(Toolbar::toolbar_expanded_key);
    EditorFixture::TearDown();
  }

  Toolbar& toolbar() { return *pane->editor_toolbar(); }

  // The commands of the row shown, and the left edges of their controls.
  std::vector<double> row_xs() {
    std::vector<double> xs;
    for (const auto& control : toolbar().toolbar_buttons()) {
      const VLMRect frame = toolbar().frame_of(*control);
      // A control outside the row keeps a frame of width 0, so the width tells which controls are
      // shown.
      if (frame.width > 0) xs.push_back(frame.x);
    }
    return xs;
  }

  template <class Control>
  Control& control(editor_command command) {
    auto found = toolbar().button_for_command(command);
    EXPECT_TRUE(found);
    // The cast is to a reference: asking for the wrong kind of control throws std::bad_cast
    // instead of yielding a null pointer.
    return dynamic_cast<Control&>(*found);
  }

  // Toggles the expand button as a click does and waits for the slide to end.
  void toggle_expand() {
    toolbar().expand_btn().set_active(!toolbar().expand_btn().get_active());
    // Frames are read only after the slide, since they would still be on their way to their final
    // places before that.
    EXPECT_TRUE(wait_until([&] { return !toolbar().animating(); }));
  }
};

TEST_F(ToolbarTest, AMessageShowsThreeInsertControlsOrTheWholeRowAndTheChoiceIsStored) {
  ASSERT_TRUE(bind(make_model(composer_type::new_message, "<p>Hello</p>")));
  EXPECT_EQ(toolbar().shown_commands(), (std::vector<editor_command>{ec::insert_link, ec::insert_image, ec::attach_file}));
  // The expand button ends at 26 + 30 = 56 and the row starts 15 further on, at 71. Each button
  // then takes 20.
  EXPECT_EQ(row_xs(), (std::vector<double>{71, 91, 111}));
  EXPECT_EQ(toolbar().expand_frame(), (VLMRect{26, -4, 30, 30}));
  EXPECT_FALSE(toolbar().expand_btn().get_active());

  toggle_expand();
  EXPECT_EQ(nova::UserDefaults::standard().integer_for_key(Toolbar::toolbar_expanded_key), 1);
  EXPECT_EQ(toolbar().shown_commands(), toolbar().extended_commands());
  EXPECT_EQ(toolbar().shown_commands().size(), 21u);
  // Colour well 10, spacer 10, bold and italic 20, font 90, spacer, size 40, ...
  const std::vector<double> xs = row_xs();
  // Has to stop the test on a mismatch, because the next check reads the first eight entries.
  ASSERT_EQ(xs.size(), 21u);
  // Each edge is the one before plus that control's width: 71 + 10 = 81, + 10 = 91, + 20 = 111, +
  // 20 = 131, + 90 = 221, + 10 = 231, + 40 = 271.
  EXPECT_EQ(std::vector<double>(xs.begin(), xs.begin() + 8), (std::vector<double>{71, 81, 91, 111, 131, 221, 231, 271}));
  EXPECT_EQ(xs.back(), 491);  // link 451, image 471, attachment 491
  // The small well is centred on the buttons: 6 + 5 = 11 is also the middle of a button, -4 + 15.
  EXPECT_EQ(toolbar().frame_of(control<VLMToolbarColorWell>(ec::fore_color)), (VLMRect{71, 6, 10, 10}));
  EXPECT_EQ(toolbar().frame_of(control<VLMComposerEditorToolbarPopUpButton>(ec::font_name)), (VLMRect{131, -5, 90, 30}));
  EXPECT_EQ(toolbar().frame_of(control<VLMComposerEditorToolbarPopUpButton>(ec::font_size)), (VLMRect{231, -5, 40, 30}));
  EXPECT_EQ(toolbar().frame_of(control<VLMComposerEditorToolbarButton>(ec::bold)), (VLMRect{91, -4, 20, 30}));
  EXPECT_TRUE(control<VLMComposerEditorToolbarButton>(ec::bold).get_visible());
  EXPECT_TRUE(nova::test::save_png_when_drawn(toolbar().view(), nova::test::artifact("toolbar.png"), 0.02));

  toggle_expand();
  EXPECT_EQ(nova::UserDefaults::standard().integer_for_key(Toolbar::toolbar_expanded_key), 0);
  EXPECT_EQ(row_xs(), (std::vector<double>{71, 91, 111}));
  // Controls out of the row shrink to nothing where the row ends and are hidden.
  EXPECT_EQ(toolbar().frame_of(control<VLMComposerEditorToolbarButton>(ec::bold)).width, 0);
  EXPECT_FALSE(control<VLMComposerEditorToolbarButton>(ec::bold).get_visible());
}

TEST_F(ToolbarTest, ASignatureHasNoAttachmentOrListControlsAndStartsFurtherLeft) {
  auto signature = make_model(composer_type::editor, "<div>Ann</div>");
  // Set before the model is bound, as the choice of row depends on it.
  signature->signature_editor = true;
  ASSERT_TRUE(bind(signature));
  EXPECT_EQ(toolbar().shown_commands(), (std::vector<editor_command>{ec::insert_link, ec::insert_image}));
  // The whole bar sits 26 further left than for a message: the expand button at 0 instead of 26
  // and the first control at 45 instead of 71.
  EXPECT_EQ(row_xs(), (std::vector<double>{45, 65}));
  EXPECT_EQ(toolbar().expand_frame().x, 0);

  // Any positive stored value opens the long row when a message is bound.
  nova::UserDefaults::standard().set_integer(Toolbar::toolbar_expanded_key, 7);
  // Binding the same message again makes the toolbar read the stored value anew.
  toolbar().set_composer_message(signature);
  EXPECT_TRUE(toolbar().expand_btn().get_active());
  // The message's 21 controls less the three named below.
  EXPECT_EQ(toolbar().shown_commands().size(), 18u);
  for (const editor_command gone : {ec::attach_file, ec::insert_ordered_list, ec::insert_unordered_list}) {
    // The two iterators come from separate calls, which works only while shown_commands() returns
    // a reference to one container.
    EXPECT_EQ(std::count(toolbar().shown_commands().begin(), toolbar().shown_commands().end(), gone), 0);
  }
  EXPECT_EQ(row_xs().front(), 45);
}

TEST_F(ToolbarTest, TheSelectionReportIsMirroredInTheControls) {
  ASSERT_TRUE(bind(make_model(composer_type::new_message, "<p>Hello</p>")));
  toggle_expand();
  auto& bold = control<VLMComposerEditorToolbarButton>(ec::bold);
  auto& well = control<VLMToolbarColorWell>(ec::fore_color);
  auto& size = control<VLMComposerEditorToolbarPopUpButton>(ec::font_size);
  auto& font = control<VLMComposerEditorToolbarPopUpButton>(ec::font_name);

  // The colour arrives as CSS text with channels up to 255 and is compared as fractions, so 255
  // becomes 1. An active button shows its alternate image.
  toolbar().update_selection({{"bold", 1}, {"foreColor", "rgb(255, 0, 0)"}, {"fontSizePx", 12}});
  EXPECT_TRUE(bold.is_on());
  EXPECT_EQ(bold.shown_image(), bold.alternate_image);
  EXPECT_EQ(well.toolbar_color.color, nova::Color::rgba(1, 0, 0));
  EXPECT_EQ(well.toolbar_color.name, "Generic");
  EXPECT_EQ(size.selected_value(), 12);

  // Missing and odd values: the buttons and size stay, the well turns black.
  toolbar().update_selection({{"bold", "yes"}, {"fontSizePx", 20}, {"foreColor", "not a colour"}});
  EXPECT_TRUE(bold.is_on());
  // 20 is not among the offered sizes, which go from 18 to 24, so the earlier 12 stays selected.
  EXPECT_EQ(size.selected_value(), 12);
  EXPECT_EQ(well.toolbar_color.color, nova::Color::grey(0));
  // A number 0 switches the button off, unlike the text "yes" above, which was ignored.
  toolbar().update_selection({{"bold", 0}});
  EXPECT_FALSE(bold.is_on());
  EXPECT_EQ(bold.shown_image(), bold.image);

  // A family named in other letter case selects the family.
  ASSERT_FALSE(font.item_values().empty());
  const std::string family = font.item_values().back().get<std::string>();
  std::string upper = family;
  // Changes ASCII letters only, whatever the locale, so the bytes of a family name with other
  // letters stay valid UTF-8.
  for (char& c : upper) c = static_cast<char>(g_ascii_toupper(c));
  toolbar().update_selection({{"fontName", upper}});
  // The selected value is the list's own spelling, not the one the page reported.
  EXPECT_EQ(font.selected_value(), family);
  toolbar().update_selection({{"fontName", "No Such Family"}});
  EXPECT_EQ(font.selected_value(), family);

  // The list of sizes and the sorted families.
  std::vector<long long> sizes;
  for (const auto& value : size.item_values()) sizes.push_back(value.get<long long>());
  EXPECT_EQ(sizes, (std::vector<long long>{9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 24, 36, 48, 64, 72, 96}));
  // The comparison is that of JSON strings, byte by byte, so capitals come before small letters.
  EXPECT_TRUE(std::is_sorted(font.item_values().begin(), font.item_values().end()));
  // The focus leaving the editor disables every control.
  toolbar().set_enabled(false);
  EXPECT_FALSE(bold.get_sensitive());
  EXPECT_FALSE(well.isEnabled);
  // A disabled well keeps its colour but paints it at half opacity.
  EXPECT_DOUBLE_EQ(well.painted_color().alpha, 0.5);
  toolbar().set_enabled(true);
  EXPECT_TRUE(bold.get_sensitive());
}

TEST_F(ToolbarTest, ControlsSendTheirCommandsAndTheLinkSheetSendsWhatWasTyped) {
  ASSERT_TRUE(bind(make_model(composer_type::new_message, "<p>Hello</p>")));
  toggle_expand();
  auto editor = std::make_shared<RecordingEditor>();
  // From here on commands reach the recorder instead of the page. Nothing reports a selection
  // back, so any change in a control is the control's own doing.
  toolbar().composer_editor_toolbar_delegatex = editor;

  auto& well = control<VLMToolbarColorWell>(ec::fore_color);
  // The colour at index 2 is red. It goes out as style_with_css with a "color" argument, not as
  // fore_color.
  well.act_toolbar_color(2);
  ASSERT_EQ(editor->sent.size(), 1u);
  EXPECT_EQ(editor->sent[0].command, ec::style_with_css);
  EXPECT_EQ(editor->sent[0].arguments, (nlohmann::json{{"color", nova::Color::rgba(1, 0, 0).css_rgba()}}));
  // The well keeps its colour until the page reports the selection.
  EXPECT_EQ(well.toolbar_color.color, nova::Color::grey(0));

  control<VLMComposerEditorToolbarButton>(ec::spacer).act_btn_toolbar();
  // Index 3 of the sizes 9, 10, 11, 12 is 12, sent as style_with_css with "size" rather than as
  // font_size.
  control<VLMComposerEditorToolbarPopUpButton>(ec::font_size).act_popup(3);
  control<VLMComposerEditorToolbarButton>(ec::italic).act_btn_toolbar();
  ASSERT_EQ(editor->sent.size(), 4u);
  EXPECT_EQ(editor->sent[1].command, ec::spacer);
  // A control without arguments sends an empty object, not null.
  EXPECT_EQ(editor->sent[1].arguments, nlohmann::json::object());
  EXPECT_EQ(editor->sent[2].command, ec::style_with_css);
  EXPECT_EQ(editor->sent[2].arguments, (nlohmann::json{{"size", 12}}));
  EXPECT_EQ(editor->sent[3].command, ec::italic);
  // The button switches itself on when pressed, while the well above waits for the page.
  EXPECT_TRUE(control<VLMComposerEditorToolbarButton>(ec::italic).is_on());

  // A backup_range that fails opens no sheet.
  editor->fail_backup = true;
  control<VLMComposerEditorToolbarButton>(ec::insert_link).act_btn_toolbar();
  // Runs whatever is queued first; otherwise a sheet about to open would go unnoticed by the check
  // below.
  nova::drain_main_queue();
  EXPECT_EQ(editor->sent.back().command, ec::backup_range);
  EXPECT_FALSE(toolbar().link_sheet());
  editor->fail_backup = false;

  auto clock = std::make_shared<nova::ManualClock>();
  // OK by its button, or Return in the field.
  const auto typed_link = [&](const std::string& text, bool by_return) {
    editor->sent.clear();
    // The toolbar may still hold the sheet of an earlier round, so the wait below accepts only a
    // different one that is already on screen.
    const auto previous = toolbar().link_sheet();
    control<VLMComposerEditorToolbarButton>(ec::insert_link).act_btn_toolbar();
    EXPECT_TRUE(wait_until([&] {
      const auto shown = toolbar().link_sheet();
      return shown && shown != previous && shown->window() && shown->window()->get_mapped();
    }));
    auto sheet = toolbar().link_sheet();
    if (!sheet) return;
    // The delay after OK runs on the test's clock.
    nova::ScopedClock use(clock);
    EXPECT_EQ(sheet->preferred_content_size(), (VLMSize{400, 100}));
    EXPECT_EQ(sheet->link_field->get_text(), "");
    sheet->link_field->set_text(text);
    if (by_return) {
      // "activate" is what a GTK entry emits on Return, so this takes the keyboard's way without a
      // real key event.
      g_signal_emit_by_name(sheet->link_field->gobj(), "activate");
    } else {
      g_signal_emit_by_name(sheet->ok_button->gobj(), "clicked");
    }
    nova::drain_main_queue();
    EXPECT_EQ(editor->sent.size(), 1u);  // only the backup before the sheet
    // Brackets the delay of 400 ms: at 399 nothing has been sent, and one more millisecond
    // releases the link. The queue is drained after each step so that work set off by the clock
    // has run before the count.
    clock->advance(std::chrono::milliseconds(399));
    nova::drain_main_queue();
    EXPECT_EQ(editor->sent.size(), 1u);
    clock->advance(std::chrono::milliseconds(1));
    nova::drain_main_queue();
  };
  // OK on an empty field sends no link even after the full delay; the one command left is the
  // backup.
  typed_link("", false);
  EXPECT_EQ(editor->sent.size(), 1u);
  typed_link("example.org/a b", true);
  ASSERT_EQ(editor->sent.size(), 2u);
  EXPECT_EQ(editor->sent[1].command, ec::insert_link);
  // The text goes to the pane as typed, with no scheme added and the space not encoded.
  EXPECT_EQ(editor->sent[1].arguments, (nlohmann::json{{"link", "example.org/a b"}}));

  // The sheet starts with the link under the selection; Cancel sends nothing.
  toolbar().update_selection({{"anchorHref", "https://example.org/x"}});
  editor->sent.clear();
  const auto last = toolbar().link_sheet();
  control<VLMComposerEditorToolbarButton>(ec::insert_link).act_btn_toolbar();
  ASSERT_TRUE(wait_until([&] {
    const auto shown = toolbar().link_sheet();
    return shown && shown != last && shown->window() && shown->window()->get_mapped();
  }));
  EXPECT_EQ(toolbar().link_sheet()->link_field->get_text(), "https://example.org/x");
  {
    nova::ScopedClock use(clock);
    g_signal_emit_by_name(toolbar().link_sheet()->cancel_button->gobj(), "clicked");
    // Well past the 400 ms that OK waits, so a link sent late after Cancel would show up in the
    // count.
    clock->advance(std::chrono::seconds(1));
    nova::drain_main_queue();
  }
  EXPECT_EQ(editor->sent.size(), 1u);
}

TEST_F(ToolbarTest, ChoosingAnImageInsertsItInThePageAsAnInlineAttachmentWithoutMarkingTheMessage) {
  auto model = make_model(composer_type::new_message, "<p>Hello</p>");
  auto strip = std::make_shared<VLMComposerAttachmentViewController>();
  auto strip_owner = std::make_shared<StripOwner>(strip, model);
  // In place before the model is bound, so the pane has its owner from the start. The strip is
  // then given the same model, which lets both sides see one list of attachments.
  pane->composer_editor_delegatex = strip_owner;
  ASSERT_TRUE(bind(model));
  strip->set_composer_message(model);

  const fs::path picture = temp / "photo.png";
  // The arguments are 8 bits per channel, then 4 by 3 pixels. A new pixbuf's memory is not
  // initialised, hence the fill before saving.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 3);
  gdk_pixbuf_fill(pixbuf, 0x3366ccff);
  ASSERT_TRUE(gdk_pixbuf_save(pixbuf, picture.c_str(), "png", nullptr, nullptr));
  g_object_unref(pixbuf);

  std::vector<nova::ui::FileChooserOptions> asked;
  // Takes the place of the file dialog: it notes the options asked for and answers at once with
  // the picture.
  toolbar().choose_files = [&](const nova::ui::FileChooserOptions& options, Gtk::Window*,
                               nova::ui::FileChooserCompletion completion) {
    asked.push_back(options);
    completion({picture.string()});
  };
  control<VLMComposerEditorToolbarButton>(ec::insert_image).act_btn_toolbar();
  // The picture may be attached only after the button's call has returned, so the model is watched
  // rather than read right away.
  ASSERT_TRUE(wait_until([&] { return !model->attachments().empty(); }));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].multiple);
  ASSERT_EQ(asked[0].filters.size(), 1u);
  EXPECT_NE(std::find(asked[0].filters[0].patterns.begin(), asked[0].filters[0].patterns.end(), "*.cur"),
            asked[0].filters[0].patterns.end());
  EXPECT_EQ(strip_owner->marks_by_add, 0);
  ASSERT_EQ(model->attachments().size(), 1u);
  // The picture is internal and has a content id, and it gets no place among the strip's external
  // attachments.
  EXPECT_TRUE(model->attachments()[0].is_internal);
  EXPECT_FALSE(model->attachments()[0].content_id.empty());
  EXPECT_TRUE(strip->my_external_attachments.empty());
  // The class name in the page's markup shows that the picture arrived there too, which happens
  // apart from the change to the model.
  EXPECT_TRUE(wait_until([&] { return page_html().find("vlm_inline_image") != std::string::npos; }));

  // Attach files: several at once, each a tile.
  const fs::path notes = temp / "notes.txt";
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the chooser hands out the path.
  std::ofstream(notes) << "notes";
  toolbar().choose_files = [&](const nova::ui::FileChooserOptions& options, Gtk::Window*,
                               nova::ui::FileChooserCompletion completion) {
    asked.push_back(options);
    completion({notes.string(), picture.string()});
  };
  control<VLMComposerEditorToolbarButton>(ec::attach_file).act_btn_toolbar();
  ASSERT_TRUE(wait_until([&] { return strip->my_external_attachments.size() == 2; }));
  EXPECT_TRUE(asked.back().multiple);
  // The picture counts twice, once inline and once as a file, which with the notes makes three.
  // External attachments stand ahead of the internal one although that was added first.
  ASSERT_EQ(model->attachments().size(), 3u);
  EXPECT_FALSE(model->attachments()[0].is_internal);
  EXPECT_FALSE(model->attachments()[1].is_internal);
  EXPECT_TRUE(model->attachments()[2].is_internal);
}

}  // namespace
