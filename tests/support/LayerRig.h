// A layer tree on a mapped stand-in host, with time on a manual clock: tests move the clock and
// step the animation driver as a host's frames would.
#pragma once

#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Layer/AnimationDriver.h"
#include "Platform/Layer/Layer.h"
#include "Platform/Layer/Transaction.h"
#include "support/FakeLayerHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace nova::test {

class LayerRig : public ::testing::Test {
 protected:
  LayerRig() : use_clock_(clock) {
    root->set_host(host);
    root->set_frame({0, 0, 400, 300});
  }
  ~LayerRig() override {
    nova::layer::AnimationDriver::shared().step();
    nova::drain_main_queue();
  }

  // A sublayer of the root at a frame.
  std::shared_ptr<nova::layer::Layer> add(const nova::layer::Rect& frame,
                                          std::shared_ptr<nova::layer::Layer> parent = nullptr) {
    auto layer = nova::layer::Layer::create();
    layer->set_frame(frame);
    (parent ? parent : root)->add_sublayer(layer);
    return layer;
  }

  // Commits what was built, so that changes from now on animate.
  void commit_built() {
    nova::layer::Transaction::flush();
    nova::drain_main_queue();
  }

  // Moves time on by `seconds`, then one frame: the driver steps and the main queue runs.
  void frame_after(double seconds) {
    clock->advance(std::chrono::round<nova::Duration>(std::chrono::duration<double>(seconds)));
    nova::layer::AnimationDriver::shared().step();
    nova::drain_main_queue();
  }

  // Moves time on without frames; only the main queue runs.
  void no_frame_for(double seconds) {
    clock->advance(std::chrono::round<nova::Duration>(std::chrono::duration<double>(seconds)));
    nova::drain_main_queue();
  }

  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  std::shared_ptr<FakeLayerHost> host = std::make_shared<FakeLayerHost>();
  std::shared_ptr<nova::layer::Layer> root = nova::layer::Layer::create();

 private:
  nova::ScopedClock use_clock_;
};

}  // namespace nova::test
