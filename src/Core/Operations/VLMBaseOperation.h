// The base of every unit of work in Nova: an always-asynchronous operation with its own state
// ("Ready", "Executing", "Finished"), an optional result and error (the first error wins), a
// parent and children, a private serial sub-queue for the children, four optional blocks and the
// chain flags that decide whether it still runs after the operation before it in its chain.
//
// A unit of work derives from it, overrides `execute` (or sets `execute_block`) and ends by
// calling `finish(result, error)` exactly once, on any thread, possibly long after `execute`
// returned. Create operations with std::make_shared; queue them on a nova::OperationQueue
// directly or as a chain (VLMOperationChain.h). Bodies and input/execute blocks fail by
// throwing (a VLMError, e.g. `throw VLMError(data_error::missing_account)`; any other
// std::exception is taken as a foreign error). `complete_block` and `end_block` must not throw.
//
// Threads: `complete_block`, `end_block` and what `end_block` triggers (chain completions) run
// on the thread that finishes the operation; a cancel of an operation that has not started yet
// runs them on the cancelling thread. The move to Finished happens once: of two finishes (or a
// finish and a cancel) racing on two threads exactly one is accepted, and each block runs at
// most once.
#pragma once

#include "Core/Errors/VLMError.h"
#include "Core/Operations/VLMValue.h"
#include "Platform/Dispatch/OperationQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

class VLMBaseOperation;
using VLMOperationPtr = std::shared_ptr<VLMBaseOperation>;
using VLMOperationList = std::vector<VLMOperationPtr>;

// The class an op_class collection looks for: vlm_class<VLMDownloadThreadsOperation>().
template <class T>
const std::type_info* vlm_class() {
  return &typeid(T);
}

class VLMBaseOperation : public nova::Operation {
 public:
  enum class State { ready, executing, finished };
  // The raw values of the states: "Ready", "Executing", "Finished".
  static const char* state_text(State state);

  // How a parent collects the results of its chain of children (VLMOperationChain.h).
  // The second set of names are other spellings of the same modes.
  enum class chain_mode : int {
    op_none = 0,       // no result
    op_map = 1,        // list of every present child result, in chain order
    op_reduce = 2,     // op_map, then list elements spliced in one level
    op_last = 3,       // the last child's result
    op_last_good = 4,  // the last present child result
    op_class = 5,      // result and error of the first child of exactly the given class
    op_first = 6,      // the first child's result
    none = op_none,
    all = op_map,
    all_flat = op_reduce,
    last = op_last,
    last_not_nil = op_last_good,
    first = op_first,
  };
  using chain_result_type = chain_mode;

  // Blocks get the operation itself; the operation does not keep itself alive through them.
  // input_block and execute_block may throw to fail the operation.
  using Block = std::function<void(VLMBaseOperation&)>;
  // What a chain's completion receives: the chain's operations.
  using ChainCallback = std::function<void(const VLMOperationList&)>;

  VLMBaseOperation();
  ~VLMBaseOperation() override;

  // ---- Fields ---------------------------------------------------------------------------------
  State state() const { return state_.load(); }
  // The outcome; overwritten by every accepted finish.
  VLMValue result() const;
  // The first error given to finish, or the newest error a descendant propagated.
  std::optional<VLMError> error() const;
  // The operation that runs this one as a child (owning; cleared when this one finishes).
  VLMOperationPtr parent() const;
  // The children added by add_children; emptied when this operation finishes.
  VLMOperationList children_ops() const;
  // The private serial queue on which the children run (made on first use).
  nova::OperationQueue& sub_queue();

  void set_input_block(Block block);
  void set_execute_block(Block block);
  void set_complete_block(Block block);
  void set_end_block(Block block);
  bool has_input_block() const;
  bool has_execute_block() const;
  bool has_complete_block() const;
  bool has_end_block() const;

  // Chain flags (set them before the operation is queued; read from any thread).
  std::atomic<bool> log_error{true};                  // a finish with an error writes "op_error "
  std::atomic<bool> interrupt_chain{false};           // the next operation of the chain cancels itself
  std::atomic<bool> interrupt_chain_on_result{false}; // a finish with a result sets interrupt_chain
  std::atomic<bool> ensure_execution{false};          // runs whatever came before; cannot be cancelled
  std::atomic<bool> error_interrupt_chain{true};      // cancel when the operation before has an error
  std::atomic<bool> cancel_interrupt_chain{true};     // cancel when the operation before was cancelled
  std::atomic<bool> propagate_error_to_parent{true};  // a finish with an error writes it into every ancestor
  std::atomic<bool> propagated_error{false};          // set on an ancestor that received an error
  std::atomic<bool> enable_op_log{false};             // destruction writes a verbose "deinit " line

  // ---- Virtual operations, in their slot order -----------------------------------------------
  // Marks the operation and everything on its sub_queue cancelled (last to first). With `finish`,
  // an executing operation finishes at once (no result, no error); one that waits runs its
  // complete and end blocks now, on this thread, and is finished by main() when its queue starts
  // it. Does nothing with ensure_execution; warns "cannot cancel op isFinished " when finished.
  virtual void cancel_operation(bool finish);
  // Asked before the body runs; false finishes the operation with neither result nor error.
  virtual bool should_execute();
  // The body; the base does nothing (so such an operation never finishes unless cancelled).
  virtual void execute();
  // Finishes the operation: finish_operation(result, error, true).
  virtual void finish(VLMValue result, std::optional<VLMError> error);
  virtual void finish_operation(VLMValue result, std::optional<VLMError> error, bool change_state);
  // Finishes a parent when its chain of children has ended (VLMOperationChain.cpp).
  virtual void finish_with_children(const VLMOperationList* ops, chain_mode mode, const std::type_info* op_class);
  // Makes this operation the parent of each and appends them to children_ops; does not queue.
  virtual void add_children(const VLMOperationList& ops);
  // The first dependency when it is a VLMBaseOperation (the one before in a chain), else null.
  virtual VLMOperationPtr previous_operation() const;
  // The chain before this operation, nearest first.
  virtual VLMOperationList previous_operations() const;

  // ---- Platform operations -------------------------------------------------------------------
  bool is_asynchronous() const override { return true; }
  bool is_executing() const override { return state() == State::executing; }
  bool is_finished() const override { return state() == State::finished; }
  void start() override;
  void main() override;
  // Platform cancel: cancel_operation(true).
  void cancel() override;
  // tag, result, error ("nil" when absent), " isCancelled " true/false; secrets redacted.
  std::string description() const override;

  // ---- Chains (VLMOperationChain.cpp) --------------------------------------------------------
  // Adopts `ops` and runs them as a chain on sub_queue (one at a time); when the chain has ended
  // the callback (when given) gets the list, then finish_with_children collects by `mode`.
  void run_children(const VLMOperationList& ops, chain_mode mode, const std::type_info* op_class = nullptr,
                    ChainCallback callback = nullptr);
  // The same chain, ending in `continuation` instead (unless this operation has an error or is
  // cancelled by then: then it is finished with neither result nor error).
  void run_children_then(const VLMOperationList& ops, ChainCallback continuation);
  // The two completions that run_children and run_children_then give to add_chain; they hold
  // this operation weakly.
  ChainCallback chain_completion(chain_mode mode, const std::type_info* op_class, ChainCallback callback);
  ChainCallback chain_continuation(ChainCallback continuation);

  // ---- Helpers -------------------------------------------------------------------------------
  // "-" per ancestor, a blank, the number of ancestors, a blank, the class name.
  std::string tag() const;
  // The class name of the operation (demangled).
  std::string class_name() const;
  // The operation as a shared pointer (null while no shared_ptr owns it).
  VLMOperationPtr shared_operation();

 protected:
  void will_change_value(std::string_view key) override;
  void did_change_value(std::string_view key) override;

 private:
  void set_state(State state);
  void run_block(Block block);
  // Takes the block out (so that it runs at most once).
  Block take_block(Block VLMBaseOperation::*field);
  void fail_from_exception(std::exception_ptr failure, bool from_input_block);
  std::size_t depth() const;

  std::atomic<State> state_{State::ready};
  // The operation's own class, noted while it lives (a destructor sees only the base).
  mutable std::atomic<const std::type_info*> class_type_{nullptr};
  std::atomic<bool> finish_claimed_{false};

  mutable std::mutex fields_mutex_;
  VLMValue result_;
  std::optional<VLMError> error_;
  VLMOperationPtr parent_;
  VLMOperationList children_ops_;
  Block input_block_;
  Block execute_block_;
  Block complete_block_;
  Block end_block_;

  std::once_flag sub_queue_once_;
  std::unique_ptr<nova::OperationQueue> sub_queue_;
  std::atomic<nova::OperationQueue*> sub_queue_made_{nullptr};  // set once sub_queue_ exists
};
