// A dictionary shared between threads without a lock: it is touched only on its own serial
// queue, labelled "TSDict_" + name. Reads and writes both go through `perform`, which runs the
// block on that queue and returns at once; a caller that needs a value back continues its work
// from inside the block. Blocks run one at a time in the order of the perform calls. A block
// must not wait for another block of the same dictionary (that one would never run).
//
//   auto services = std::make_shared<VLMTSDictionary<std::string, Service>>("gmail_service");
//   services->perform([](auto* dict) { if (dict) (*dict)["a@b.c"] = service; });
#pragma once

#include "Core/Operations/VLMValue.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

// Keys and values of any type; by default text keys and values of any type (VLMValue).
template <class Key = std::string, class Value = VLMValue, class Map = std::unordered_map<Key, Value>>
class VLMTSDictionary {
 public:
  using map_type = Map;
  // Gets the dictionary, or nullptr when the VLMTSDictionary was destroyed before the block ran.
  using Block = std::function<void(map_type* dict)>;

  explicit VLMTSDictionary(std::string name)
      : name(std::move(name)),
        queue(nova::DispatchQueue::serial("TSDict_" + this->name)),
        state_(std::make_shared<State>()) {}
  ~VLMTSDictionary() = default;
  VLMTSDictionary(const VLMTSDictionary&) = delete;
  VLMTSDictionary& operator=(const VLMTSDictionary&) = delete;

  // Queues `block` on `queue`; the pending block holds the dictionary weakly.
  void perform(Block block) {
    std::weak_ptr<State> weak = state_;
    queue->async([weak, block = std::move(block)] {
      // Held strongly for the length of the block.
      std::shared_ptr<State> state = weak.lock();
      block(state ? &state->dict : nullptr);
    });
  }

  const std::string name;
  const std::shared_ptr<nova::DispatchQueue> queue;

 private:
  struct State {
    map_type dict;
  };
  std::shared_ptr<State> state_;
};
