/*
 * Links operations into a serial chain and folds their results into one value for a parent.
 * run_children and run_children_then both register the children, limit the sub-queue and call
 * add_chain; they differ in the callback they pass. The one from chain_completion finishes the
 * parent through finish_with_children, while the one from chain_continuation finishes it only when
 * it already has an error or is cancelled.
 */
#include "Core/Operations/VLMOperationChain.h"

#include "Core/Logging/VLMLog.h"

void add_chain(nova::OperationQueue& queue, const VLMOperationList& ops, VLMBaseOperation::ChainCallback completion) {
  if (ops.empty()) {
    if (completion) completion({});
    return;
  }
  // The links must exist before add_operations queues anything, or a later operation could start
  // ahead of its predecessor.
  for (std::size_t i = 1; i < ops.size(); ++i) ops[i]->add_dependency(ops[i - 1]);
  if (completion) {
    // Held weakly: the last operation keeps the chain alive through its dependencies.
    std::vector<std::weak_ptr<VLMBaseOperation>> chain(ops.begin(), ops.end());
    ops.back()->set_end_block([chain = std::move(chain), completion = std::move(completion)](VLMBaseOperation&) {
      VLMOperationList list;
      list.reserve(chain.size());
      for (const auto& weak : chain) {
        // An operation that is already gone is skipped, so the completion can receive fewer
        // entries than were queued.
        if (auto op = weak.lock()) list.push_back(std::move(op));
      }
      completion(list);
    });
  } else {
    ops.back()->set_end_block(nullptr);
  }
  queue.add_operations(ops);
}

VLMValue vlm_collect_results(const VLMOperationList* ops, VLMBaseOperation::chain_mode mode) {
  using mode_t = VLMBaseOperation::chain_mode;
  static const VLMOperationList no_ops;
  const VLMOperationList& list = ops ? *ops : no_ops;
  switch (mode) {
    case mode_t::op_map:
    case mode_t::op_reduce: {
      VLMValueList values;
      for (const auto& op : list) {
        VLMValue value = op->result();
        if (!value.has_value()) continue;
        // For results 1, absent and [2, 3], op_map gives [1, [2, 3]] and op_reduce gives [1, 2,
        // 3]. Only one level is flattened: a list inside an inner list stays a list.
        if (mode == mode_t::op_reduce && value.is_list()) {
          const VLMValueList& inner = *value.list();
          values.insert(values.end(), inner.begin(), inner.end());
        } else {
          values.push_back(std::move(value));
        }
      }
      return values;
    }
    case mode_t::op_last:
      return list.empty() ? VLMValue() : list.back()->result();
    // Searches from the end for a present result: after 7 and then absent this gives 7, where
    // op_last gives absent.
    case mode_t::op_last_good:
      for (auto it = list.rbegin(); it != list.rend(); ++it) {
        VLMValue value = (*it)->result();
        if (value.has_value()) return value;
      }
      return VLMValue();
    case mode_t::op_first:
      return list.empty() ? VLMValue() : list.front()->result();
    case mode_t::op_none:
    case mode_t::op_class:
      return VLMValue();
  }
  return VLMValue();
}

void VLMBaseOperation::finish_with_children(const VLMOperationList* ops, chain_mode mode,
                                            const std::type_info* op_class) {
  // The operation keeps the error it has (in practice one a child propagated to it).
  if (error() || is_cancelled()) {
    finish(VLMValue(), std::nullopt);
    return;
  }
  if (mode != chain_mode::op_class) {
    finish(vlm_collect_results(ops, mode), std::nullopt);
    return;
  }
  if (!op_class) {
    log_warn(tag() + " op_class witohut a class");
    finish(VLMValue(), std::nullopt);
    return;
  }
  if (ops) {
    for (const auto& op : *ops) {
      // Compares the exact dynamic type, so an instance of a subclass does not match. The first
      // match in chain order decides both the result and the error of the parent.
      if (typeid(*op) == *op_class) {
        finish(op->result(), op->error());
        return;
      }
    }
  }
  finish(VLMValue(), std::nullopt);
}

void VLMBaseOperation::run_children(const VLMOperationList& ops, chain_mode mode, const std::type_info* op_class,
                                    ChainCallback callback) {
  add_children(ops);
  sub_queue().set_max_concurrent_operation_count(1);
  add_chain(sub_queue(), ops, chain_completion(mode, op_class, std::move(callback)));
}

void VLMBaseOperation::run_children_then(const VLMOperationList& ops, ChainCallback continuation) {
  add_children(ops);
  sub_queue().set_max_concurrent_operation_count(1);
  add_chain(sub_queue(), ops, chain_continuation(std::move(continuation)));
}

VLMBaseOperation::ChainCallback VLMBaseOperation::chain_completion(chain_mode mode, const std::type_info* op_class,
                                                                   ChainCallback callback) {
  // The callback is stored in a child's end block, so a weak reference keeps the children from
  // holding their parent alive.
  std::weak_ptr<VLMBaseOperation> weak = shared_operation();
  return [weak, mode, op_class, callback = std::move(callback)](const VLMOperationList& ops) {
    // Runs before the parent finishes, so an error or cancellation it causes there is still seen
    // by finish_with_children.
    if (callback) callback(ops);
    if (auto parent = weak.lock()) parent->finish_with_children(&ops, mode, op_class);
  };
}

VLMBaseOperation::ChainCallback VLMBaseOperation::chain_continuation(ChainCallback continuation) {
  std::weak_ptr<VLMBaseOperation> weak = shared_operation();
  return [weak, continuation = std::move(continuation)](const VLMOperationList& ops) {
    if (auto parent = weak.lock()) {
      if (parent->error() || parent->is_cancelled()) {
        parent->finish(VLMValue(), std::nullopt);
        return;
      }
    }
    // Nothing here finishes the parent on this path; the continuation has to. It also runs when
    // the parent no longer exists, so it must not assume a living one.
    if (continuation) continuation(ops);
  };
}
