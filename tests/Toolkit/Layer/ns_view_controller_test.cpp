// The hosting controller without a display: synthetic events routed through a small tree, the
// appearance refresh in its order, and the host layer's set-up.
#include "support/LayerRig.h"

#include "Toolkit/Layer/OVLLabelView.h"
#include "Toolkit/Layer/OVLNSViewController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nova::layer::Rect;

namespace {

using Trace = std::vector<std::string>;

// A layer that answers each question as told and notes every call it gets.
template <class Base = OVLView>
class Probe : public Base {
 public:
  Trace* trace = nullptr;
  std::string name;
  bool first_responder = false;
  bool mouse_down_ = false;
  bool drag = false;
  bool scroll = false;
  bool keys = false;
  bool over = false;
  bool touch = false;
  bool key_answer = false;

  bool accepts_first_responder(const OVLEvent&) override { return first_responder; }
  bool accepts_mouse_down(const OVLEvent&) override { return mouse_down_ || drag; }
  bool accepts_drag(const OVLEvent&) override { return drag; }
  bool accepts_scroll_wheel(const OVLEvent&) override { return scroll; }
  bool accepts_key_events(const OVLEvent&) override {
    note("accepts_key_events");
    return keys;
  }
  bool accepts_mouse_over(const OVLEvent&) override { return over; }
  bool accepts_touch_drag(const OVLEvent&) override { return touch; }
  void drag_began(const OVLEvent& e) override {
    Base::drag_began(e);
    note("drag_began");
  }
  void drag_ended(const OVLEvent& e) override {
    Base::drag_ended(e);
    note("drag_ended");
  }
  bool touches_moved(const OVLEvent&) override {
    note("touches_moved");
    return true;
  }
  void scroll_wheel(const OVLEvent&) override { note("scroll_wheel"); }
  void mouse_down(const OVLEvent&) override { note("mouse_down"); }
  void right_mouse_up(const OVLEvent&) override { note("right_mouse_up"); }
  void mouse_dragged(const OVLEvent&) override { note("mouse_dragged"); }
  void mouse_up(const OVLEvent&) override { note("mouse_up"); }
  void mouse_entered(const OVLEvent&) override { note(std::string("mouse_entered over=") + flag(over_now())); }
  void mouse_exited(const OVLEvent&) override { note(std::string("mouse_exited over=") + flag(over_now())); }
  bool key_down(const OVLEvent&) override {
    note("key_down");
    return key_answer;
  }
  void refresh_dark_mode() override {
    Base::refresh_dark_mode();
    auto* top = &this->root();
    note(std::string("refresh host dark=") + flag(static_cast<OVLView*>(top)->dark_mode));
  }

 private:
  bool over_now() const { return this->my_mouse_is_over; }
  static const char* flag(bool value) { return value ? "1" : "0"; }
  void note(const std::string& what) {
    if (trace) trace->push_back(name + "." + what);
  }
};

class Controller : public OVLNSViewController {
 public:
  using OVLNSViewController::make_host_layer;
  Trace* trace = nullptr;
  bool is_dark_mode() const override {
    if (trace) trace->push_back("controller flag");
    return OVLNSViewController::is_dark_mode();
  }
  void apply_appearance() override {
    if (trace) trace->push_back("apply_appearance");
  }
};

// The host layer (400 × 300) holds `panel` (10, 10, 200, 100) with `label` (10, 10, 100, 20)
// inside it, and `side` (250, 10, 100, 100) beside it.
class RoutingTest : public nova::test::LayerRig {
 protected:
  RoutingTest() {
    controller->make_host_layer(host, {0, 0, 400, 300});
    for (auto* probe : std::initializer_list<Probe<>*>{panel.get(), side.get()}) probe->trace = &trace;
    label->trace = &trace;
    panel->name = "panel";
    side->name = "side";
    label->name = "label";
    panel->set_frame({10, 10, 200, 100});
    side->set_frame({250, 10, 100, 100});
    label->set_frame({10, 10, 100, 20});
    label->text_layer->set_text("Inbox");
    controller->my_host_layer->add_sub_view(panel);
    controller->my_host_layer->add_sub_view(side);
    panel->add_sub_view(label);
    commit_built();
  }

  OVLEvent event(OVLEventKind kind, double x = 0, double y = 0) const {
    OVLEvent e;
    e.view = host.get();
    e.kind = kind;
    e.point = {x, y};
    return e;
  }
  // The label's text is at (25, 25) in the host.
  OVLEvent on_label(OVLEventKind kind) const { return event(kind, 25, 25); }
  OVLEvent on_panel(OVLEventKind kind) const { return event(kind, 150, 80); }
  OVLEvent on_side(OVLEventKind kind) const { return event(kind, 300, 50); }
  OVLEvent on_nothing(OVLEventKind kind) const { return event(kind, 390, 290); }

  Trace trace;
  std::shared_ptr<Controller> controller = std::make_shared<Controller>();
  std::shared_ptr<Probe<>> panel = OVLView::make<Probe<>>();
  std::shared_ptr<Probe<>> side = OVLView::make<Probe<>>();
  std::shared_ptr<Probe<OVLLabelView>> label = OVLView::make<Probe<OVLLabelView>>();
};

TEST_F(RoutingTest, AClickOnALabelsTextLayerGoesToTheLabelOrUpToWhatAccepts) {
  ASSERT_EQ(controller->my_host_layer->hit_test({25, 25}), label->text_layer) << "the text layer is what is hit";
  EXPECT_EQ(controller->hit_layer(on_label(OVLEventKind::left_mouse_down)), label);

  struct Case {
    bool label_accepts;
    bool panel_accepts;
    Trace expected;
  };
  const Case cases[] = {
      {true, true, {"label.mouse_down", "label.mouse_up"}},
      {false, true, {"panel.mouse_down", "panel.mouse_up"}},
      {false, false, {}},
  };
  for (const auto& c : cases) {
    trace.clear();
    label->mouse_down_ = c.label_accepts;
    panel->mouse_down_ = c.panel_accepts;
    EXPECT_TRUE(controller->handle_event(on_label(OVLEventKind::left_mouse_down)));
    EXPECT_TRUE(controller->handle_event(on_label(OVLEventKind::left_mouse_up)));
    EXPECT_EQ(trace, c.expected) << c.label_accepts << c.panel_accepts;
    EXPECT_FALSE(controller->my_mouse_down);
  }
}

TEST_F(RoutingTest, APressTakenByADragLayerDragsOnlyItAndEndsTheDragBeforeTheMouseUp) {
  panel->drag = true;
  side->mouse_down_ = true;
  controller->handle_event(on_label(OVLEventKind::left_mouse_down));
  EXPECT_EQ(controller->my_dragging, panel);
  EXPECT_TRUE(panel->my_is_dragging);
  controller->handle_event(on_side(OVLEventKind::left_mouse_dragged));
  controller->handle_event(on_nothing(OVLEventKind::left_mouse_dragged));
  controller->handle_event(on_side(OVLEventKind::left_mouse_up));
  EXPECT_EQ(trace, (Trace{"panel.drag_began", "panel.mouse_down", "panel.mouse_dragged", "panel.mouse_dragged",
                          "panel.drag_ended", "panel.mouse_up"}));
  EXPECT_FALSE(panel->my_is_dragging);
  EXPECT_FALSE(controller->my_dragging);
  EXPECT_FALSE(controller->my_mouse_down);
}

TEST_F(RoutingTest, APressNobodyTakesClearsThePressedLayerAndItsReleaseCallsNothing) {
  side->mouse_down_ = true;
  controller->handle_event(on_side(OVLEventKind::left_mouse_down));
  EXPECT_EQ(controller->my_mouse_down, side);
  controller->handle_event(on_panel(OVLEventKind::left_mouse_down));
  EXPECT_FALSE(controller->my_mouse_down);
  controller->handle_event(on_panel(OVLEventKind::left_mouse_up));
  EXPECT_EQ(trace, (Trace{"side.mouse_down"}));

  // A press on nothing at all changes nothing either.
  controller->handle_event(on_side(OVLEventKind::left_mouse_down));
  controller->handle_event(event(OVLEventKind::left_mouse_down, 500, 500));
  EXPECT_EQ(controller->my_mouse_down, side);
}

TEST_F(RoutingTest, TheFirstResponderMovesOnlyToAnotherLayerThatAcceptsIt) {
  panel->first_responder = true;
  controller->handle_event(on_label(OVLEventKind::left_mouse_down));
  EXPECT_EQ(controller->my_first_responder, panel);
  EXPECT_TRUE(panel->my_first_responder);

  controller->handle_event(on_panel(OVLEventKind::left_mouse_down));  // the same layer
  controller->handle_event(on_side(OVLEventKind::left_mouse_down));   // one that refuses
  controller->handle_event(on_nothing(OVLEventKind::left_mouse_down));
  EXPECT_EQ(controller->my_first_responder, panel);
  EXPECT_TRUE(panel->my_first_responder);

  side->first_responder = true;
  controller->handle_event(on_side(OVLEventKind::touches_began));
  EXPECT_EQ(controller->my_first_responder, side);
  EXPECT_TRUE(side->my_first_responder);
  EXPECT_FALSE(panel->my_first_responder);
}

TEST_F(RoutingTest, KeysGoToTheFirstResponderAndOnWhenItDoesNotHandleThem) {
  struct Case {
    const char* name;
    bool has_responder;
    bool accepts_keys;
    bool key_answer;
    bool key_down_ends_here;
    bool key_up_ends_here;
    Trace expected;
  };
  const Case cases[] = {
      {"no first responder: swallowed", false, false, false, true, true, {}},
      {"refuses keys: dropped", true, false, false, true, true,
       {"panel.accepts_key_events", "panel.accepts_key_events"}},
      {"does not handle it: on", true, true, false, false, false,
       {"panel.accepts_key_events", "panel.key_down", "panel.accepts_key_events"}},
      {"handles it: stops", true, true, true, true, false,
       {"panel.accepts_key_events", "panel.key_down", "panel.accepts_key_events"}},
  };
  for (const auto& c : cases) {
    controller->my_first_responder = c.has_responder ? panel : nullptr;
    panel->keys = c.accepts_keys;
    panel->key_answer = c.key_answer;
    trace.clear();
    EXPECT_EQ(controller->handle_event(event(OVLEventKind::key_down)), c.key_down_ends_here) << c.name;
    EXPECT_EQ(controller->handle_event(event(OVLEventKind::key_up)), c.key_up_ends_here) << c.name;
    EXPECT_EQ(trace, c.expected) << c.name;
  }
  // Modifier changes are consumed; the first responder is only asked.
  controller->my_first_responder = panel;
  panel->keys = true;
  trace.clear();
  EXPECT_TRUE(controller->handle_event(event(OVLEventKind::flags_changed)));
  EXPECT_EQ(trace, (Trace{"panel.accepts_key_events"}));
}

TEST_F(RoutingTest, HoverExitsTheOldTargetBeforeEnteringTheNewAndLeavingAllExitsOnce) {
  panel->over = true;
  side->over = true;
  controller->handle_event(on_label(OVLEventKind::mouse_moved));
  controller->handle_event(on_panel(OVLEventKind::mouse_moved));  // within the same target
  controller->handle_event(on_side(OVLEventKind::mouse_moved));
  controller->handle_event(on_nothing(OVLEventKind::mouse_moved));
  controller->handle_event(on_nothing(OVLEventKind::mouse_moved));
  EXPECT_EQ(trace, (Trace{"panel.mouse_entered over=1", "panel.mouse_exited over=0", "side.mouse_entered over=1",
                          "side.mouse_exited over=0"}));
  EXPECT_FALSE(controller->my_mouse_over);

  // Leaving the host and coming back: the host's exit ends the hover; its enter alone finds none.
  trace.clear();
  controller->handle_event(on_side(OVLEventKind::mouse_moved));
  controller->handle_event(on_side(OVLEventKind::mouse_exited));
  controller->handle_event(on_side(OVLEventKind::mouse_entered));
  EXPECT_EQ(trace, (Trace{"side.mouse_entered over=1", "side.mouse_exited over=0"}));
}

TEST_F(RoutingTest, ATouchSequenceTakenByATouchDragLayerEndsWithoutAMouseUp) {
  panel->mouse_down_ = true;
  side->touch = true;
  controller->handle_event(on_panel(OVLEventKind::left_mouse_down));
  controller->handle_event(on_side(OVLEventKind::touches_began));
  EXPECT_EQ(controller->my_touch_dragging, side);
  controller->handle_event(on_side(OVLEventKind::touches_moved));
  controller->handle_event(on_side(OVLEventKind::touches_ended));
  EXPECT_FALSE(controller->my_touch_dragging);
  EXPECT_FALSE(controller->my_mouse_down);
  EXPECT_EQ(trace, (Trace{"panel.mouse_down", "side.touches_moved"}));

  // Without a touch-drag layer the sequence's end releases the press.
  trace.clear();
  side->touch = false;
  controller->handle_event(on_panel(OVLEventKind::left_mouse_down));
  controller->handle_event(on_side(OVLEventKind::touches_began));
  controller->handle_event(on_side(OVLEventKind::touches_moved));
  controller->handle_event(on_side(OVLEventKind::touches_ended));
  EXPECT_EQ(trace, (Trace{"panel.mouse_down", "panel.mouse_up"}));
}

TEST_F(RoutingTest, RightPressesScrollsAndMenusGoToTheirAcceptors) {
  panel->mouse_down_ = true;
  panel->scroll = true;
  controller->handle_event(on_label(OVLEventKind::right_mouse_down));
  EXPECT_EQ(controller->my_right_mouse_down, panel);
  EXPECT_FALSE(controller->my_mouse_down) << "no left press, no drag";
  controller->handle_event(on_side(OVLEventKind::right_mouse_up));
  controller->handle_event(on_side(OVLEventKind::right_mouse_up));
  controller->handle_event(on_label(OVLEventKind::scroll_wheel));
  controller->handle_event(on_side(OVLEventKind::scroll_wheel));  // nobody takes it
  EXPECT_EQ(trace, (Trace{"panel.right_mouse_up", "panel.scroll_wheel"}));
  EXPECT_EQ(controller->menu_for_event(on_label(OVLEventKind::menu)), nullptr);
}

TEST_F(RoutingTest, AnAppearanceChangeRunsTheFlagTheHookTheHostThenEverySubViewInOrder) {
  controller->trace = &trace;
  host->dark = true;
  controller->update_dark_mode();
  EXPECT_TRUE(controller->dark_mode);
  EXPECT_TRUE(controller->my_host_layer->dark_mode);
  EXPECT_EQ(trace, (Trace{"controller flag", "apply_appearance", "panel.refresh host dark=1",
                          "label.refresh host dark=1", "side.refresh host dark=1"}));
  EXPECT_EQ(label->text_layer->foreground_color(), nova::layer::Rgba::white());
}

TEST_F(RoutingTest, TheHostLayerFillsTheHostWithItsScaleOrTwoWithoutAWindow) {
  struct Case {
    std::optional<double> window_scale;
    bool dark;
    double scale;
  };
  for (const Case& c : {Case{std::nullopt, false, 2.0}, Case{1.0, true, 1.0}}) {
    auto shown_in = std::make_shared<nova::test::FakeLayerHost>();
    shown_in->scale = c.window_scale;
    shown_in->dark = c.dark;
    auto fresh = std::make_shared<Controller>();
    fresh->make_host_layer(shown_in, {0, 0, 320, 200});
    const auto& top = fresh->my_host_layer;
    EXPECT_EQ(top->contents_scale(), c.scale);
    EXPECT_EQ(top->dark_mode, c.dark);
    EXPECT_EQ(top->frame(), (Rect{0, 0, 320, 200}));
    EXPECT_EQ(top->nsview.lock(), shown_in);
    EXPECT_EQ(fresh->is_dark_mode(), c.dark);
  }
}

}  // namespace
