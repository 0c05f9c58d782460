// Throughput of the operation framework: simple operations through a serial operation queue,
// and the time of one parent running a chain of ten children.
#include "Core/Operations/VLMBaseOperation.h"
#include "Core/Operations/VLMOperationChain.h"
#include "Platform/Dispatch/OperationQueue.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A unit of work that finishes at once with a small result.
class SimpleOperation : public VLMBaseOperation {
 public:
  void execute() override { finish(1, std::nullopt); }
};

// Operations created, queued and run to their end on one serial queue.
void BM_SerialQueueSimpleOperations(benchmark::State& state) {
  const auto batch = static_cast<std::size_t>(state.range(0));
  nova::OperationQueue queue("bench.serial", 1);
  for (auto _ : state) {
    for (std::size_t i = 0; i < batch; ++i) queue.add_operation(std::make_shared<SimpleOperation>());
    queue.wait_until_all_operations_are_finished();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
}
BENCHMARK(BM_SerialQueueSimpleOperations)->Arg(10000)->UseRealTime();

// The same with the operations queued in one call.
void BM_SerialQueueSimpleOperationsAddedTogether(benchmark::State& state) {
  const auto batch = static_cast<std::size_t>(state.range(0));
  nova::OperationQueue queue("bench.serial.batch", 1);
  for (auto _ : state) {
    std::vector<std::shared_ptr<nova::Operation>> ops;
    ops.reserve(batch);
    for (std::size_t i = 0; i < batch; ++i) ops.push_back(std::make_shared<SimpleOperation>());
    queue.add_operations(ops);
    queue.wait_until_all_operations_are_finished();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
}
BENCHMARK(BM_SerialQueueSimpleOperationsAddedTogether)->Arg(10000)->UseRealTime();

// A parent whose body runs ten children as a chain collected with op_map, from queueing the
// parent to its finish.
void BM_ChainOfTenChildren(benchmark::State& state) {
  nova::OperationQueue queue("bench.chain", 1);
  for (auto _ : state) {
    auto parent = std::make_shared<VLMBaseOperation>();
    parent->set_execute_block([](VLMBaseOperation& self) {
      VLMOperationList children;
      children.reserve(10);
      for (int i = 0; i < 10; ++i) children.push_back(std::make_shared<SimpleOperation>());
      self.run_children(children, VLMBaseOperation::chain_mode::op_map);
    });
    queue.add_operation(parent);
    parent->wait_until_finished();
  }
}
BENCHMARK(BM_ChainOfTenChildren)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
