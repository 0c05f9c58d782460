// Chains: a list of operations run one after another on one queue, each depending on the one
// before, with one completion when the last has ended.
//
//   add_chain(queue, {fetch, parse, store}, [](const VLMOperationList& ops) { ... });
//
// The completion replaces the `end_block` of the last operation (an end block set there before
// is dropped), so it runs inside that operation's finish, after its state became finished, on
// the thread that finished it (the cancelling thread when the last operation is cancelled before
// it started). It never hops to the main queue by itself. Parents run their children as chains
// with VLMBaseOperation::run_children and run_children_then.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Platform/Dispatch/OperationQueue.h"

// With an empty list the completion runs at once, on the calling thread, with an empty list.
// Otherwise every operation after the first depends on the one before, and all are queued in one
// call without waiting.
void add_chain(nova::OperationQueue& queue, const VLMOperationList& ops,
               VLMBaseOperation::ChainCallback completion = nullptr);

// Collects child results by a chain mode (what finish_with_children finishes a parent with for
// every mode but op_class): op_map and op_reduce give a list (possibly empty), the others a
// value or nothing. An absent list counts as empty.
VLMValue vlm_collect_results(const VLMOperationList* ops, VLMBaseOperation::chain_mode mode);
