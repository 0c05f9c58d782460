// Implicit and explicit animations, drawn against model values, and the driver's time.
#include "support/LayerRig.h"

#include "Platform/Layer/Animation.h"
#include "Platform/Layer/AnimationDriver.h"
#include "Platform/Layer/TextLayer.h"
#include "Platform/Layer/TimingFunction.h"
#include "Platform/Layer/Transaction.h"

#include <gtest/gtest.h>

using nova::layer::AnimationGroup;
using nova::layer::BasicAnimation;
using nova::layer::Point;
using nova::layer::Rect;
using nova::layer::Rgba;
using nova::layer::TimingFunction;
using nova::layer::Transaction;

namespace {

class AnimationTest : public nova::test::LayerRig {};

TEST_F(AnimationTest, ModelValuesChangeAtOnceWhileTheDrawnOnesMove) {
  auto a = add({0, 0, 50, 50});
  // Without this commit the layer would still count as new, and its changes would not animate.
  commit_built();
  Transaction::begin();
  Transaction::set_animation_duration(1.0);
  Transaction::set_timing_function(TimingFunction::linear);
  a->set_frame({200, 100, 100, 50});
  a->set_background_color(Rgba{1, 0, 0, 1});
  Transaction::commit();
  EXPECT_EQ(a->frame(), (Rect{200, 100, 100, 50}));
  EXPECT_EQ(a->drawn_frame(), (Rect{0, 0, 50, 50}));

  frame_after(0.5);
  EXPECT_EQ(a->frame(), (Rect{200, 100, 100, 50}));
  // The frame is drawn from position and bounds, which move separately. Half-way, the centre has
  // gone from (25, 25) to (137.5, 75) and the size from 50 × 50 to 75 × 50, which puts the origin
  // at (100, 50).
  EXPECT_EQ(a->drawn_frame(), (Rect{100, 50, 75, 50}));
  // The colour starts with alpha and red both at 0, so half-way to opaque red each is 0.5.
  EXPECT_NEAR(a->drawn_background_color().alpha, 0.5, 1e-9);
  EXPECT_NEAR(a->drawn_background_color().red, 0.5, 1e-9);
  // One change of frame starts two animations, position and bounds; the background colour is the
  // third.
  EXPECT_EQ(host->animations_started_count, 3);

  frame_after(0.5);
  EXPECT_EQ(a->drawn_frame(), a->frame());
  EXPECT_TRUE(a->animation_keys().empty());
  EXPECT_FALSE(nova::layer::AnimationDriver::shared().has_animations(host.get()));
}

// Hit testing goes by the model, not by what is drawn. Half-way through the move the drawn centre
// is at x 125, yet that point finds the root, while the layer is found at 225, where it has not
// been drawn yet.
TEST_F(AnimationTest, AMidAnimationHitTestFindsTheLayerAtItsModelPlace) {
  auto a = add({0, 0, 50, 50});
  commit_built();
  Transaction::begin();
  Transaction::set_timing_function(TimingFunction::linear);
  a->set_position({225, 25});  // a 0.25 s move from x 0…50 to 200…250
  Transaction::commit();
  frame_after(0.125);
  Rect drawn = a->drawn_frame();
  // These two checks make sure that the drawn frame is clear of both ends of the move; otherwise
  // the hit tests below would prove nothing.
  ASSERT_GT(drawn.min_x(), 10);
  ASSERT_LT(drawn.max_x(), 190);
  EXPECT_EQ(root->hit_test({225, 25}), a);
  EXPECT_EQ(root->hit_test({drawn.mid_x(), 25}), root);
}

// With the host unmapped before the change, the commit leaves no animation behind and the drawn
// frame is already the new one. The completion still waits for the main queue, as it does for a
// transaction that animates nothing.
TEST_F(AnimationTest, AnUnmappedHostsAnimationEndsWithNoFrameAndItsTransactionCompletes) {
  auto a = add({0, 0, 50, 50});
  commit_built();
  host->mapped = false;
  int done = 0;
  Transaction::begin();
  Transaction::set_completion_block([&] { ++done; });
  a->set_frame({100, 100, 80, 80});
  Transaction::commit();
  EXPECT_TRUE(a->animation_keys().empty());
  EXPECT_EQ(a->drawn_frame(), (Rect{100, 100, 80, 80}));
  nova::drain_main_queue();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(host->animations_started_count, 0);

  // A tree that no host shows: the same.
  auto loose = nova::layer::Layer::create();
  loose->set_frame({0, 0, 10, 10});
  commit_built();
  // The commit above means the layer is no longer new, so it is the lack of a host that keeps this
  // change from animating.
  loose->set_opacity(0);
  EXPECT_TRUE(loose->animation_keys().empty());
}

TEST_F(AnimationTest, AHostThatIsUnmappedWhileItsTreeAnimatesJumpsToTheEndAtTheNextStep) {
  auto a = add({0, 0, 50, 50});
  commit_built();
  int done = 0;
  Transaction::begin();
  Transaction::set_animation_duration(5);
  Transaction::set_completion_block([&] { ++done; });
  a->set_opacity(0);
  Transaction::commit();
  frame_after(0.1);
  EXPECT_EQ(done, 0);
  host->mapped = false;
  // No time passes here, and just 0.1 s of the 5 s has run. The step itself finds the host
  // unmapped, puts the opacity at its end value and lets the completion run.
  frame_after(0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(a->drawn_opacity(), 0);
}

// A mapped host that delivers no frames must not hold up completions for good. The 0.5 s animation
// is ended by a fallback 1 s after its due end, at 1.5 s: it is still there at 1.49 s and gone by
// 1.6 s.
TEST_F(AnimationTest, WithoutFramesAnAnimationEndsOneSecondAfterItsEnd) {
  auto a = add({0, 0, 50, 50});
  commit_built();
  int done = 0;
  Transaction::begin();
  Transaction::set_animation_duration(0.5);
  Transaction::set_completion_block([&] { ++done; });
  a->set_position({300, 200});
  Transaction::commit();
  no_frame_for(1.49);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(a->has_animation("position"));
  no_frame_for(0.11);  // 1.6 s
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(a->animation_keys().empty());
}

// Building a layer sets many values that nobody has seen drawn yet, so they apply at once. The
// first commit ends that stage, and the same setter animates from then on.
TEST_F(AnimationTest, ANewLayerDoesNotAnimateUntilItsFirstCommit) {
  auto a = add({0, 0, 50, 50});
  a->set_frame({100, 0, 50, 50});
  a->set_opacity(0.5);
  EXPECT_TRUE(a->animation_keys().empty());
  commit_built();
  a->set_opacity(1);
  EXPECT_TRUE(a->has_animation("opacity"));
}

TEST_F(AnimationTest, TheActionLookupAndDisabledActionsKeepChangesFromAnimating) {
  auto a = add({0, 0, 50, 50});
  commit_built();
  a->set_null_actions({"bounds"});
  // The centre moves from (25, 25) to (50, 50) and the size doubles, so both keys change. The null
  // action stops just the one it names.
  a->set_frame({0, 0, 100, 100});
  EXPECT_FALSE(a->has_animation("bounds"));
  EXPECT_TRUE(a->has_animation("position"));

  auto b = add({0, 0, 50, 50});
  commit_built();
  {
    // Actions are off until the closing brace, where the scope's transaction ends.
    nova::layer::ScopedTransaction disabled(true);
    b->set_frame({10, 10, 20, 20});
    b->set_opacity(0.3);
  }
  EXPECT_TRUE(b->animation_keys().empty());

  // A duration of 0 animates nothing either; hidden never animates.
  Transaction::begin();
  Transaction::set_animation_duration(0);
  b->set_opacity(1);
  Transaction::commit();
  b->set_hidden(true);
  EXPECT_TRUE(b->animation_keys().empty());
}

TEST_F(AnimationTest, AnExplicitGroupUnderAKeyReplacesTheEarlierOneAndLeavesTheModelAlone) {
  auto a = add({0, 0, 100, 36});
  commit_built();
  BasicAnimation fade;
  fade.key_path = "opacity";
  fade.from = 1.0;
  fade.to = 0.0;
  fade.duration = 2.0;
  a->add_animation(fade, "expand_group");

  AnimationGroup group;
  group.duration = 0.3;
  BasicAnimation move;
  move.key_path = "position.y";
  move.from = 18.0;
  move.to = 118.0;
  // Neither move nor grow is given a duration here; both run over the 0.3 s of their group.
  move.timing = TimingFunction::ease_in_ease_out;
  BasicAnimation grow;
  grow.key_path = "bounds";
  grow.from = Rect{0, 0, 100, 36};
  grow.to = Rect{0, 0, 100, 236};
  grow.timing = TimingFunction::ease_in_ease_out;
  group.animations = {move, grow};
  a->add_animation(group, "expand_group");

  EXPECT_EQ(a->animation_keys(), std::vector<std::string>{"expand_group"});
  EXPECT_EQ(a->drawn_opacity(), 1) << "the fade was replaced";
  frame_after(0.15);
  EXPECT_NEAR(a->drawn_position().y, 68, 1e-6) << "ease-in-ease-out is half-way at half time";
  EXPECT_NEAR(a->drawn_bounds().height(), 136, 1e-6);
  EXPECT_EQ(a->drawn_position().x, 50) << "position.y leaves x alone";
  EXPECT_EQ(a->frame(), (Rect{0, 0, 100, 36})) << "the model stays where it was set";
  frame_after(0.15);
  EXPECT_TRUE(a->animation_keys().empty());
}

TEST_F(AnimationTest, AnAnimationWithoutStartOrEndRunsFromTheDrawnValueToTheModel) {
  auto text = nova::layer::TextLayer::create();
  text->set_frame({0, 0, 100, 20});
  root->add_sublayer(text);
  commit_built();
  Transaction::begin();
  Transaction::set_timing_function(TimingFunction::linear);
  text->set_foreground_color(Rgba{0, 0, 0, 1});  // from white, 0.25 s
  Transaction::commit();
  frame_after(0.125);
  EXPECT_NEAR(text->drawn_foreground_color().red, 0.5, 1e-9);

  // This starts an implicit animation under "opacity", which the explicit one added below replaces
  // before any frame has moved it. The drawn value is therefore still 1 when the missing start is
  // filled in, and half-way to the model's 0.5 it is 0.75.
  text->set_opacity(0.5);
  BasicAnimation to_model;
  to_model.key_path = "opacity";
  to_model.duration = 1.0;
  text->add_animation(to_model, "opacity");  // from the drawn 1 (after the implicit one) to the model 0.5
  frame_after(0.5);
  EXPECT_NEAR(text->drawn_opacity(), 0.75, 1e-9);
}

TEST(TimingFunction, NamedCurves) {
  struct Case {
    TimingFunction function;
    // The bounds within which the curve's value at half time must lie. Curved functions get a
    // narrow band because they are solved numerically, while linear must give exactly 0.5.
    double at_half_low, at_half_high;
  };
  const Case cases[] = {
      {TimingFunction::linear, 0.5, 0.5},
      {TimingFunction::ease_in, 0.30, 0.33},            // slow start
      {TimingFunction::ease_out, 0.67, 0.70},           // fast start
      {TimingFunction::ease_in_ease_out, 0.4999, 0.5001},  // symmetric
      {TimingFunction::standard, 0.78, 0.81},
  };
  for (const auto& c : cases) {
    double half = nova::layer::timing_progress(c.function, 0.5);
    EXPECT_GE(half, c.at_half_low) << static_cast<int>(c.function);
    EXPECT_LE(half, c.at_half_high) << static_cast<int>(c.function);
    EXPECT_EQ(nova::layer::timing_progress(c.function, 0), 0);
    EXPECT_EQ(nova::layer::timing_progress(c.function, 1), 1);
    // Time past the end stays at 1, so a late frame cannot overshoot the end value.
    EXPECT_EQ(nova::layer::timing_progress(c.function, 2), 1);
    double previous = 0;
    // Sampled in steps of 0.05, the progress may stand still but never go back.
    for (int i = 1; i <= 20; ++i) {
      double p = nova::layer::timing_progress(c.function, i / 20.0);
      EXPECT_GE(p, previous);
      previous = p;
    }
  }
}

}  // namespace
