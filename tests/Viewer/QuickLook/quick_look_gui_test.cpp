// The preview window on screen: a picture, a PDF's first page and a text file (pictures of each
// in the test artifacts), a second file shown in the same window, the one item it answers, and
// the keys its delegate gets.
#include "Viewer/QuickLook/VLMQuickLookController.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"
#include "support/TestFolders.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Draws a dark stripe over a light page: enough to tell a drawn preview from an empty window.
void draw(cairo_t* cr, double width, double height) {
  // The stripe covers the middle third of the height: on the 200 high picture it runs from about
  // 67 to 133, and on the 400 high PDF page from about 133 to 267.
  cairo_set_source_rgb(cr, 0.95, 0.9, 0.6);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.1, 0.2, 0.6);
  cairo_rectangle(cr, 0, height / 3, width, height / 3);
  cairo_fill(cr);
}

// Hands the path back so that a test can write the file right where it lists it. The drawing
// context goes first, and the surface, which holds the pixels, must live until the PNG is written.
fs::path write_png(const fs::path& file) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 200);
  cairo_t* cr = cairo_create(surface);
  draw(cr, 320, 200);
  cairo_destroy(cr);
  cairo_surface_write_to_png(surface, file.c_str());
  cairo_surface_destroy(surface);
  return file;
}

// Same order as for the picture, but cairo writes a PDF through the surface itself: the file is
// complete only once the page is shown and both the context and the surface are released, so
// nothing may read it before the return.
fs::path write_pdf(const fs::path& file) {
  cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), 300, 400);
  cairo_t* cr = cairo_create(surface);
  draw(cr, 300, 400);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return file;
}

// The stream closes as the function ends, so the caller gets the path of a fully written file.
fs::path write_text(const fs::path& file) {
  std::ofstream out(file);
  for (int i = 0; i < 40; ++i) out << "Line " << i << " of the notes, with words enough to fill the row\n";
  return file;
}

// Notes each key before answering, so keys it refuses are listed too. It claims only Left and
// Right; the false for other keys leaves them to the window.
class RecordingDelegate : public VLMQuickLookControllerProtocol {
 public:
  std::vector<unsigned> keys;
  bool preview_panel_handle_event(const VLMQuickLookKeyEvent& event) override {
    keys.push_back(event.keyval);
    return event.keyval == GDK_KEY_Left || event.keyval == GDK_KEY_Right;
  }
};

}  // namespace

class QuickLookTest : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, so no test touches a window without a display.
  // TearDown still runs.
  void SetUp() override { ASSERT_TRUE(nova::test::gtk_ready()) << "no display"; }
  // The panel is null when a test never showed a file, hence the check. The window is hidden
  // before its controller goes, and the short spin lets the main loop work off what that leaves
  // pending before the next test.
  void TearDown() override {
    if (controller->panel()) controller->panel()->set_visible(false);
    controller.reset();
    nova::test::spin_for(std::chrono::milliseconds(20));
  }

  // Declared before the controller, so the folder outlives it and the files stay in place while a
  // preview may still use them.
  nova::test::ScratchFolder folder;
  std::shared_ptr<VLMQuickLookController> controller = std::make_shared<VLMQuickLookController>();
};

// Runs the three kinds through one controller in a row, so each pass after the first also tests
// the change from one kind of content to another.
TEST_F(QuickLookTest, ShowsEachKindInTheSameWindow) {
  struct Case {
    fs::path file;
    vlm_preview_kind kind;
    const char* artifact;
  };
  // The files are written while this table is built, before the first preview is shown.
  const Case cases[] = {
      {write_png(folder.path() / "picture.png"), vlm_preview_kind::picture, "preview-png.png"},
      {write_pdf(folder.path() / "paper.pdf"), vlm_preview_kind::pdf, "preview-pdf.png"},
      {write_text(folder.path() / "notes.txt"), vlm_preview_kind::text, "preview-text.png"},
  };
  Gtk::Window* window = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.artifact);
    controller->show_quick_look(c.file);
    ASSERT_TRUE(controller->panel());
    // Taken from the first pass only; later passes compare the controller's panel with this
    // pointer, so a newly made window would fail.
    if (!window) window = controller->panel();
    EXPECT_EQ(controller->panel(), window) << "a second show replaces the file in the same window";
    EXPECT_TRUE(window->get_visible());
    EXPECT_EQ(controller->url, c.file);
    EXPECT_EQ(controller->shown_kind(), c.kind);
    EXPECT_EQ(std::string(window->get_title()), c.file.filename().string());
    EXPECT_TRUE(nova::test::save_png_when_drawn(*window, nova::test::artifact(c.artifact), 0.05));
  }
}

TEST_F(QuickLookTest, AnswersItsOneItemWhateverTheIndex) {
  // Nothing has been shown yet, so even index 0 has no item.
  EXPECT_FALSE(controller->preview_item_at(0));
  const fs::path file = write_text(folder.path() / "notes.txt");
  controller->show_quick_look(file);
  EXPECT_EQ(controller->number_of_preview_items(), 1u);
  EXPECT_EQ(controller->preview_item_at(0), file);
  // Index 3 lies past the count of 1 and still gives the file: the index is ignored.
  EXPECT_EQ(controller->preview_item_at(3), file);
  EXPECT_EQ(controller->preferred_content_size(), (VLMSize{800, 600}));
  // Setting another size has no effect; the answer stays 800 by 600.
  controller->set_preferred_content_size(VLMSize{10, 10});
  EXPECT_EQ(controller->preferred_content_size(), (VLMSize{800, 600}));
}

// With two files, index 1 is the last valid one and index 2 is the first past the end. The second
// call must leave the url as the first one set it.
TEST_F(QuickLookTest, ShowsTheFileAtTheIndexOfAList) {
  const std::vector<fs::path> files = {write_text(folder.path() / "a.txt"), write_png(folder.path() / "b.png")};
  controller->show_quick_look(files, 1);
  EXPECT_EQ(controller->url, files[1]);
  controller->show_quick_look(files, 2);
  EXPECT_EQ(controller->url, files[1]) << "an index past the end shows nothing new";
}

TEST_F(QuickLookTest, AFileWithoutPreviewSaysSo) {
  const fs::path binary = folder.path() / "data.bin";
  // The length 4 is needed because the first byte is zero: without it the string would end there
  // and be empty. The temporary stream closes at the end of the statement, so the bytes are
  // written before the file is shown.
  std::ofstream(binary, std::ios::binary) << std::string("\x00\x01\x02\xff", 4);
  // One file exists but has no preview, the other has a picture's extension but does not exist.
  // Both give the unavailable kind, and the url still names the file asked for.
  for (const fs::path& file : {binary, folder.path() / "missing.png"}) {
    SCOPED_TRACE(file.filename().string());
    controller->show_quick_look(file);
    EXPECT_EQ(controller->shown_kind(), vlm_preview_kind::unavailable);
    EXPECT_EQ(controller->url, file);
  }
}

TEST_F(QuickLookTest, ArrowKeysReachTheDelegateBeforeTheText) {
  auto delegate = std::make_shared<RecordingDelegate>();
  controller->quick_look_delegatex = delegate;
  controller->show_quick_look(write_text(folder.path() / "notes.txt"));
  Gtk::Window& window = *controller->panel();
  // The window has to be drawn and focused before keys are sent, or they would not reach it.
  ASSERT_TRUE(nova::test::wait_frames(window, 2));
  ASSERT_TRUE(nova::test::focus_window(window));
  ASSERT_TRUE(nova::test::press_key("Left"));
  ASSERT_TRUE(nova::test::press_key("Right"));
  // Key presses arrive through the main loop, so the test waits for both to be recorded before it
  // compares their order.
  ASSERT_TRUE(nova::test::wait_until([&] { return delegate->keys.size() >= 2; }));
  EXPECT_EQ(delegate->keys, (std::vector<unsigned>{GDK_KEY_Left, GDK_KEY_Right}));
  // A key the delegate leaves keeps the window's own handling: Escape closes it.
  ASSERT_TRUE(nova::test::press_key("Escape"));
  // Escape was recorded although the window acted on it: the delegate is asked first, and its
  // false lets the window close.
  ASSERT_TRUE(nova::test::wait_until([&] { return !window.get_visible(); }));
  EXPECT_EQ(delegate->keys.back(), static_cast<unsigned>(GDK_KEY_Escape));

  // From here the controller is called directly, without the window, to see that it returns the
  // delegate's own answer.
  EXPECT_TRUE(controller->handle_event({GDK_KEY_Right, 0, 0}));
  EXPECT_FALSE(controller->handle_event({GDK_KEY_a, 0, 0})) << "the delegate's answer";
  // This drops the test's reference to the delegate. Left, which the delegate would claim, is now
  // unhandled, so the controller must not be keeping the delegate alive itself.
  delegate.reset();
  EXPECT_FALSE(controller->handle_event({GDK_KEY_Left, 0, 0})) << "no delegate: not handled";
  EXPECT_FALSE(controller->handle_event({GDK_KEY_Right, 0, 0}));
}
