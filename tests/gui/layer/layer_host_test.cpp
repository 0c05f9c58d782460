// A window holding a hosting controller with a demo tree: what it draws in the light and the
// dark appearance, where xdotool's clicks and keys go, and which render nodes a move keeps.
#include "Core/Caches/VLMFontManager.h"
#include "Platform/Layer/DrawingLayer.h"
#include "Platform/Layer/GradientLayer.h"
#include "Platform/Layer/Host.h"
#include "Platform/Layer/Image.h"
#include "Platform/Layer/Transaction.h"
#include "Toolkit/Layer/OVLImageView.h"
#include "Toolkit/Layer/OVLLabelView.h"
#include "Toolkit/Layer/OVLNSControllerView.h"
#include "Toolkit/Layer/OVLNSViewController.h"
#include "Toolkit/Layer/StyleKitName.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"

#include <giomm/menu.h>
#include <gtest/gtest.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace nova::test;
using nova::layer::Rect;
using nova::layer::Rgba;

namespace {

using Trace = std::vector<std::string>;

// A layer that notes what reaches it, with the window's current event at that moment.
class Recorder : public OVLView {
 public:
  Trace* trace = nullptr;
  std::string name;
  // These three flags and the menu pointer are the whole routing set-up: with the defaults the
  // layer declines presses, keys, hover and menus, so a test turns on just the one it wants to see
  // arrive.
  bool takes_press = false;
  bool takes_keys = false;
  bool takes_hover = false;
  std::shared_ptr<Gio::MenuModel> menu;
  // Copies, since the host's current event is only looked at while a handler runs. This list can
  // be shorter than the layer's share of the trace, because nothing is added when there is no host
  // or no current event.
  std::vector<OVLEvent> current_events;

  bool accepts_mouse_down(const OVLEvent&) override { return takes_press; }
  bool accepts_first_responder(const OVLEvent&) override { return takes_keys; }
  bool accepts_key_events(const OVLEvent&) override { return takes_keys; }
  bool accepts_mouse_over(const OVLEvent&) override { return takes_hover; }
  bool accepts_menu(const OVLEvent&) override { return menu != nullptr; }
  void mouse_down(const OVLEvent& e) override { note("mouse_down", e); }
  void mouse_up(const OVLEvent& e) override { note("mouse_up", e); }
  void right_mouse_up(const OVLEvent& e) override { note("right_mouse_up", e); }
  void mouse_entered(const OVLEvent& e) override { note("mouse_entered", e); }
  void mouse_exited(const OVLEvent& e) override { note("mouse_exited", e); }
  bool key_down(const OVLEvent& e) override {
    note("key_down " + e.characters, e);
    // True ends the key's journey here; false lets the window's own key controller see it.
    return e.characters == "a";  // "b" goes on to the window
  }
  std::shared_ptr<Gio::MenuModel> menu_for_event(const OVLEvent& e) override {
    note("menu_for_event", e);
    return menu;
  }

 private:
  // The handler's own event is left unnamed on purpose of the check: what gets stored is the event
  // the host reports as current during the call, so the test proves that the host has set it by
  // then.
  void note(const std::string& what, const OVLEvent&) {
    if (trace) trace->push_back(name + "." + what);
    auto host = nsview.lock();
    const OVLEvent* current = host ? host->current_event() : nullptr;
    if (current) current_events.push_back(*current);
  }
};

std::shared_ptr<const nova::layer::Image> solid_picture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> pixels;
  // 4 × 4 pixels of four bytes each, 64 bytes in all, with alpha 255 so that the picture is
  // opaque.
  for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
  return nova::layer::Image::from_rgba(4, 4, std::move(pixels));
}

// A view drawing one glyph into its whole bounds.
std::shared_ptr<OVLView> glyph_view(const Rect& frame, void (*draw)(cairo_t*, const Rect&, glyph_resizing)) {
  auto view = OVLView::make();
  view->set_frame(frame);
  auto drawing = nova::layer::DrawingLayer::create();
  // The drawing layer sits in the view's own coordinates, so it starts at 0, 0 and not at the
  // frame's origin.
  drawing->set_frame({0, 0, frame.width(), frame.height()});
  // The function pointer is captured by value, since the drawing runs long after this call has
  // returned.
  drawing->set_drawing([draw](cairo_t* cr, nova::layer::Size size) {
    draw(cr, {0, 0, size.width, size.height}, glyph_resizing::aspect_fit);
  });
  view->add_sublayer(drawing);
  return view;
}

std::shared_ptr<OVLLabelView> label_view(const Rect& frame, const std::string& font_name, const std::string& text) {
  auto label = OVLView::make<OVLLabelView>();
  label->set_frame(frame);
  label->text_layer->set_font(VLMFontManager::shared().get_font(font_name, 15).description());
  label->text_layer->set_text(text);
  return label;
}

constexpr Rgba light_background{1, 1, 1, 1};
constexpr Rgba dark_background{0.15, 0.15, 0.15, 1};

// The demo tree, in a 480 × 320 host.
class DemoController : public OVLNSViewController {
 public:
  // Shared by the three recorders, which hold a plain pointer to it, so the entries of all layers
  // stand in the order of arrival.
  Trace trace;
  std::shared_ptr<OVLLabelView> medium;
  std::shared_ptr<OVLLabelView> regular;
  std::shared_ptr<Recorder> button;
  std::shared_ptr<Recorder> keys;
  std::shared_ptr<Recorder> menu;
  std::shared_ptr<OVLView> mover;
  std::shared_ptr<OVLView> mover_child;

  void apply_appearance() override {
    // Without the guard a change of appearance before the root layer exists would dereference
    // null.
    if (my_host_layer) my_host_layer->set_background_color(dark_mode ? dark_background : light_background);
  }

 protected:
  void view_did_load() override {
    // The base class goes first, as the very next line dereferences my_host_layer.
    OVLNSViewController::view_did_load();
    auto& top = *my_host_layer;
    medium = label_view({20, 20, 200, 24}, "SFUIDisplay-Medium", "Medium label");
    regular = label_view({20, 50, 200, 24}, "SFProDisplay-Regular", "Regular label");
    top.add_sub_view(medium);
    top.add_sub_view(regular);

    auto image = OVLView::make<OVLImageView>();
    image->set_frame({260, 20, 40, 40});
    image->set_contents(solid_picture(255, 0, 0));
    top.add_sub_view(image);

    auto gradient_box = OVLView::make();
    gradient_box->set_frame({260, 80, 40, 80});
    auto gradient = nova::layer::GradientLayer::create();
    gradient->set_frame({0, 0, 40, 80});
    // The first colour belongs at the top: the picture test expects blue at y 81 and green at y
    // 158 of a box that spans 80 to 160.
    gradient->set_colors({{0, 0, 1, 1}, {0, 1, 0, 1}});
    gradient_box->add_sublayer(gradient);
    top.add_sub_view(gradient_box);

    auto rounded = OVLView::make();
    rounded->set_frame({20, 100, 120, 60});
    rounded->set_background_color({1, 0.85, 0.2, 1});
    // The radius is large enough to test the cut corner: the pixel at 21, 101 lies about 15 points
    // from the corner's centre at 32, 112, which is beyond 12, so the background must show there.
    rounded->set_corner_radius(12);
    rounded->set_border_width(3);
    rounded->set_border_color({0.6, 0, 0, 1});
    top.add_sub_view(rounded);
    auto square = OVLView::make();
    square->set_frame({160, 100, 80, 60});
    square->set_background_color({0, 0.8, 0.8, 1});
    square->set_border_width(2);
    square->set_border_color({0.9, 0, 0.9, 1});
    top.add_sub_view(square);

    top.add_sub_view(glyph_view({320, 20, 40, 40}, &StyleKitName::draw_menu));
    top.add_sub_view(glyph_view({380, 20, 40, 40}, &StyleKitName::draw_search));

    button = recorder("button", {20, 200, 160, 40}, {0.85, 0.85, 0.85, 1});
    button->takes_press = true;
    button->takes_hover = true;
    // The label covers x 30 to 170 and y 208 to 232 of the host, so a click at 40, 220 hits the
    // label first and has to find its way to the button around it.
    button->add_sub_view(label_view({10, 8, 140, 24}, "SFProDisplay-Regular", "Press me"));
    keys = recorder("keys", {200, 200, 100, 40}, {0.8, 0.9, 1, 1});
    keys->takes_keys = true;
    menu = recorder("menu", {320, 200, 100, 40}, {1, 0.8, 0.9, 1});
    auto model = Gio::Menu::create();
    model->append("Archive", "win.archive");
    // Having a menu is what makes accepts_menu answer true.
    menu->menu = model;

    mover = OVLView::make();
    mover->set_frame({20, 260, 100, 40});
    mover->set_background_color({0.5, 0.5, 1, 1});
    // Two children, at host x 30 to 50 and 60 to 80. The later test counts one node of each kind
    // for each of them, so another child would change its numbers.
    for (double x : {10.0, 40.0}) {
      auto child = OVLView::make();
      child->set_frame({x, 10, 20, 20});
      child->set_background_color({1, 0.5, 0, 1});
      mover->add_sub_view(child);
      // Overwritten on the second turn, so the child at x 40 is the one kept for the recolouring
      // step.
      mover_child = child;
    }
    top.add_sub_view(mover);
  }

 private:
  std::shared_ptr<Recorder> recorder(const std::string& name, const Rect& frame, const Rgba& color) {
    auto made = OVLView::make<Recorder>();
    // The trace is set before the layer joins the tree, so no event can reach a recorder that has
    // nowhere to note it.
    made->trace = &trace;
    made->name = name;
    made->set_frame(frame);
    made->set_background_color(color);
    my_host_layer->add_sub_view(made);
    return made;
  }
};

// Compares channel by channel, the limit included: 255, 0, 0 matches 220, 30, 0 with differences
// of 35 and 30. The tolerance still tells the two backgrounds apart, at 255 and 38 per channel.
bool near(const Rgb& a, const Rgb& b, int tolerance = 40) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}

Rgb rgb(const Rgba& c) {
  // Adding 0.5 before the cut rounds to the nearest level: 0.85 gives 216.75, then 217.25, and so
  // 217. Alpha is dropped, which suits opaque colours only.
  return {static_cast<int>(c.red * 255 + 0.5), static_cast<int>(c.green * 255 + 0.5),
          static_cast<int>(c.blue * 255 + 0.5)};
}

std::string text(const Rgb& c) {
  return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ")";
}

// The darkest and the lightest grey level inside a rectangle of the picture.
std::pair<int, int> grey_range(const Picture& picture, const Rect& area) {
  // Both start at the opposite extreme so that the first pixel replaces them; an empty area would
  // come back as 255 and 0.
  int darkest = 255;
  int lightest = 0;
  // The far edges are left out: the label area from 20, 20 of size 200 × 24 is read from x 20 to
  // 219 and y 20 to 43.
  for (int y = static_cast<int>(area.min_y()); y < static_cast<int>(area.max_y()); ++y) {
    for (int x = static_cast<int>(area.min_x()); x < static_cast<int>(area.max_x()); ++x) {
      Rgb p = picture.at(x, y);
      int grey = (p.red + p.green + p.blue) / 3;
      darkest = std::min(darkest, grey);
      lightest = std::max(lightest, grey);
    }
  }
  return {darkest, lightest};
}

// Each test gets a fresh controller in a fresh window. SetUp returns only once the host has its
// exact size and has drawn, because the tests address it by fixed pixel positions.
class LayerHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    // The setting belongs to the whole process, so it is put back here and again in TearDown;
    // otherwise a test that stops in the dark half would hand its appearance to the next one.
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    window = std::make_unique<Gtk::Window>();
    window->set_title("Layer demo");
    window->set_default_size(480, 320);
    window->set_child(controller->view());
    window->present();
    // Borrowed from the controller, which outlives the window: it is declared before it and so
    // destroyed after it.
    host = controller->host_view();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(
        wait_until([&] { return host->get_mapped() && host->get_width() == 480 && host->get_height() == 320; }));
    ASSERT_TRUE(wait_frames(*host, 2));
  }
  void TearDown() override {
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    // SetUp can stop before there is a window, and TearDown still runs then.
    if (window) {
      // The child leaves first, since the controller still holds its view after the window is
      // destroyed.
      window->unset_child();
      window->destroy();
    }
  }

  // The host's picture once it has drawn what changed (the picture is that of its last frame).
  bool save(const std::filesystem::path& file) { return wait_frames(*host, 2) && save_png(*host, file); }

  std::shared_ptr<DemoController> controller = std::make_shared<DemoController>();
  std::unique_ptr<Gtk::Window> window;
  OVLNSControllerView* host = nullptr;
};

TEST_F(LayerHostTest, TheDemoTreeDrawsEachLayerAtItsPlaceInBothAppearances) {
  struct Spot {
    const char* what;
    int x;
    int y;
    Rgb light;
    Rgb dark;
  };
  const Rgb red{255, 0, 0};
  const Rgb yellow = rgb({1, 0.85, 0.2, 1});
  const Rgb black{0, 0, 0};
  // Positions are host pixels. Equal light and dark colours mean that the appearance must leave
  // the spot alone. The gradient is read just inside its ends, where the blend has moved only
  // about 2 per cent, well within the tolerance of near.
  const Spot spots[] = {
      {"background", 470, 10, rgb(light_background), rgb(dark_background)},
      {"picture", 280, 40, red, red},
      {"gradient top", 280, 81, {0, 0, 255}, {0, 0, 255}},
      {"gradient bottom", 280, 158, {0, 255, 0}, {0, 255, 0}},
      {"rounded fill", 80, 130, yellow, yellow},
      {"rounded border", 21, 130, rgb({0.6, 0, 0, 1}), rgb({0.6, 0, 0, 1})},
      {"outside the rounded corner", 21, 101, rgb(light_background), rgb(dark_background)},
      {"square fill", 200, 130, rgb({0, 0.8, 0.8, 1}), rgb({0, 0.8, 0.8, 1})},
      {"square border", 160, 130, rgb({0.9, 0, 0.9, 1}), rgb({0.9, 0, 0.9, 1})},
      {"menu glyph's middle bar", 340, 39, black, black},
      {"menu glyph between bars", 340, 32, rgb(light_background), rgb(dark_background)},
      {"search glyph's ring", 397, 23, black, black},
      {"inside the magnifier", 397, 37, rgb(light_background), rgb(dark_background)},
      {"moving layer's child", 35, 275, rgb({1, 0.5, 0, 1}), rgb({1, 0.5, 0, 1})},
  };
  const Rect labels[] = {{20, 20, 200, 24}, {20, 50, 200, 24}};

  for (bool dark : {false, true}) {
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
    // Checked without waiting: the controller has to have followed the setting by the time the
    // assignment returns.
    ASSERT_EQ(controller->dark_mode, dark);
    // A picture taken during the fade would catch the text between its two colours and could miss
    // the grey limits below.
    ASSERT_TRUE(wait_until([&] {
      return !controller->medium->text_layer->has_animations() && !controller->regular->text_layer->has_animations();
    })) << "the labels' colour change ends";
    const auto file = artifact(dark ? "layer-demo-dark.png" : "layer-demo-light.png");
    ASSERT_TRUE(save(file));
    Picture picture(file);
    // One picture pixel per host point is what makes the spots' coordinates valid.
    ASSERT_EQ(picture.width(), 480);
    for (const auto& spot : spots) {
      Rgb seen = picture.at(spot.x, spot.y);
      Rgb expected = dark ? spot.dark : spot.light;
      EXPECT_TRUE(near(seen, expected)) << (dark ? "dark: " : "light: ") << spot.what << " is " << text(seen)
                                        << ", not " << text(expected);
    }
    for (const auto& area : labels) {
      // Thin, smoothed strokes have no dependable pixel to probe, so the extremes of the whole
      // area are used. Only one end tells anything: on white the lightest level is 255 with or
      // without text, and on the dark background, about 38, the darkest is low anyway.
      auto [darkest, lightest] = grey_range(picture, area);
      if (dark) {
        EXPECT_GT(lightest, 200) << "white text on the dark background";
      } else {
        EXPECT_LT(darkest, 60) << "black text on the light background";
      }
    }
  }
}

TEST_F(LayerHostTest, ClicksAndKeysReachTheLayersTheRoutingNames) {
  Trace window_keys;
  auto window_key = Gtk::EventControllerKey::create();
  window_key->signal_key_pressed().connect(
      [&](guint key_value, guint, Gdk::ModifierType) {
        window_keys.push_back(gdk_keyval_name(key_value));
        // False only listens: the key is noted and travels on as before.
        return false;
      },
      false);
  window->add_controller(window_key);
  ASSERT_TRUE(focus_window(*host));
  // Typed keys go to whatever window has the X server's focus, so the test must not go on until
  // that is this one.
  ASSERT_TRUE(wait_until([&] { return window->is_active(); }));
  auto& trace = controller->trace;

  // The press lands on the label's text inside the button: the button takes it.
  ASSERT_TRUE(click_at(*host, 40, 220));
  // The release comes after the press, so once it is noted the count of presses below is final.
  ASSERT_TRUE(wait_until([&] { return std::count(trace.begin(), trace.end(), "button.mouse_up") == 1; }));
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "button.mouse_down"), 1);
  // Searched by kind, because the pointer's arrival is recorded too and stands ahead of the press.
  auto down = std::find_if(controller->button->current_events.begin(), controller->button->current_events.end(),
                           [](const OVLEvent& e) { return e.kind == OVLEventKind::left_mouse_down; });
  ASSERT_NE(down, controller->button->current_events.end()) << "the press is the window's current event";
  // The point is in the host's coordinates; measured from the button's own corner it would be 20,
  // 20.
  EXPECT_NEAR(down->point.x, 40, 1);
  EXPECT_NEAR(down->point.y, 220, 1);
  EXPECT_EQ(down->click_count, 1);
  EXPECT_EQ(down->view, host->host().get());

  // A press makes the key layer the first responder; its key stops there, the other goes on.
  ASSERT_TRUE(click_at(*host, 250, 220));
  ASSERT_TRUE(wait_until([&] { return controller->keys->my_first_responder; }));
  EXPECT_TRUE(host->has_focus());
  ASSERT_TRUE(press_key("a"));
  ASSERT_TRUE(press_key("b"));
  // Keys arrive in the order typed, so when "b" has been noted "a" has been dealt with as well,
  // and both checks below can be exact.
  ASSERT_TRUE(wait_until([&] { return std::count(trace.begin(), trace.end(), "keys.key_down b") == 1; }));
  ASSERT_TRUE(wait_until([&] { return !window_keys.empty(); }));
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "keys.key_down a"), 1);
  // Comparing the whole list also proves that "a" never reached the window.
  EXPECT_EQ(window_keys, (Trace{"b"}));

  // Leaving the button ended its hover.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "button.mouse_exited"), 1);

  // A secondary press on the menu layer shows its menu at the click, and is no right press.
  ASSERT_TRUE(click_at(*host, 370, 220, 3));
  ASSERT_TRUE(wait_until([&] { return host->menu_popover() && host->menu_popover()->get_visible(); }));
  // Exactly one question to the layer for one click.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "menu.menu_for_event"), 1);
  ASSERT_FALSE(controller->menu->current_events.empty());
  EXPECT_EQ(controller->menu->current_events.back().kind, OVLEventKind::menu);
  // The menu took the press, so the controller must not be left believing that the secondary
  // button is down.
  EXPECT_FALSE(controller->my_right_mouse_down);
  Gdk::Rectangle pointing;
  ASSERT_TRUE(host->menu_popover()->get_pointing_to(pointing));
  EXPECT_NEAR(pointing.get_x(), 370, 1);
  EXPECT_NEAR(pointing.get_y(), 220, 1);
  host->menu_popover()->popdown();
}

TEST_F(LayerHostTest, ATranslatedSubtreeKeepsItsRenderNodes) {
  const auto path = artifact("layer-moves.png");
  auto drawn = [&] {
    // EXPECT and not ASSERT, because this lambda returns a value and a fatal assertion can only
    // leave a function returning void.
    EXPECT_TRUE(save(path));
    return host->render_counters();
  };
  // The counters keep growing, so only differences mean anything. Two pictures of an unchanged
  // tree set the baseline: drawing a frame by itself must add nothing.
  auto before = drawn();
  auto again = drawn();
  EXPECT_EQ(again.content_nodes, before.content_nodes) << "nothing changed, nothing is made";
  EXPECT_EQ(again.layer_nodes, before.layer_nodes);

  struct Step {
    const char* what;
    std::function<void()> change;
    std::uint64_t content_nodes;
    std::uint64_t layer_nodes;
  };
  auto& mover = *controller->mover;
  auto& child = *controller->mover_child;
  // The steps build on each other, so their order matters. Position is the layer's centre: the
  // mover starts at 70, 280 and moves to 270, 280. At 700 its left edge is at 650, outside the 480
  // wide host. Coming back costs three content nodes, for the mover and its two children, and four
  // layer nodes, for those three and the host layer.
  const Step steps[] = {
      // Only the host layer places the moved subtree anew.
      {"move", [&] { mover.set_position({mover.position().x + 200, mover.position().y}); }, 0, 1},
      // Scrolling the subtree's content: the subtree's own node and the host's.
      {"scroll", [&] { mover.set_bounds({{5, 0}, mover.bounds().size}); }, 0, 2},
      // A change of a child's looks makes its nodes and every node above it.
      {"recolour", [&] { child.set_background_color({0.2, 0.7, 0.2, 1}); }, 1, 3},
      // Out of sight the subtree is skipped (and lets its nodes go); back in sight it is drawn anew.
      {"out of sight", [&] { mover.set_position({700, 280}); }, 0, 1},
      {"back in sight", [&] { mover.set_position({270, 280}); }, 3, 4},
  };
  for (const auto& step : steps) {
    auto start = drawn();
    {
      // The block closes the transaction before the next picture is taken, so the whole change is
      // in the frames that are counted.
      nova::layer::ScopedTransaction quiet(true);
      step.change();
    }
    auto after = drawn();
    EXPECT_EQ(after.content_nodes - start.content_nodes, step.content_nodes) << step.what;
    EXPECT_EQ(after.layer_nodes - start.layer_nodes, step.layer_nodes) << step.what;
  }
  // Every picture went to the same path, so this is the tree after the last step.
  Picture picture(path);
  // The mover's left edge is now at 220 and its content is scrolled by 5, so the first child
  // covers x 225 to 245.
  EXPECT_TRUE(near(picture.at(230, 275), rgb({1, 0.5, 0, 1}))) << "the first child moved 200 points right";
  // This point was inside the second child, at x 60 to 80, before the move.
  EXPECT_TRUE(near(picture.at(65, 275), rgb(light_background))) << "nothing is left where it was";
}

}  // namespace

namespace {

TEST_F(LayerHostTest, AChangeOfSizeIsALiveResizeUntilAFramePassesWithoutOne) {
  EXPECT_FALSE(host->in_live_resize());
  // The probe hangs in the host's tree, and its answer for "bounds" is expected to change with the
  // host's resize state.
  auto probe = OVLView::make();
  controller->my_host_layer->add_sub_view(probe);
  EXPECT_EQ(probe->delegate_action_for_key("bounds"), nova::layer::Layer::ActionAnswer::no_answer);

  bool resized_seen = false;
  // Larger than the window's 480 × 320, so the request forces it to grow.
  host->set_size_request(560, 360);
  ASSERT_TRUE(wait_until([&] {
    // The state is short-lived and may be over when the wait returns, so it is sampled inside the
    // condition, and one sighting is remembered.
    if (host->get_width() == 560) resized_seen = resized_seen || host->in_live_resize();
    return host->get_width() == 560 && host->get_height() == 360;
  }));
  EXPECT_TRUE(resized_seen);
  EXPECT_EQ(controller->my_host_layer->frame(), (Rect{0, 0, 560, 360})) << "the root follows the widget";
  // Asked only while the resize lasts, since a frame may already have ended it; resized_seen is
  // the check that holds either way.
  if (host->in_live_resize()) {
    EXPECT_EQ(probe->delegate_action_for_key("bounds"), nova::layer::Layer::ActionAnswer::null_action);
  }
  // Nothing more changes the size, so the state has to end by itself and the probe's answer has to
  // return to what it was.
  ASSERT_TRUE(wait_until([&] { return !host->in_live_resize(); }));
  EXPECT_EQ(probe->delegate_action_for_key("bounds"), nova::layer::Layer::ActionAnswer::no_answer);
}

}  // namespace
