// A lister that pages: each page is an operation of its own (make_operation), run one at a time
// on the roller's sub-queue and not made a child of the roller; when a page has finished, its
// result's elements (a VLMValueList) join progressive_results and the first of the page's
// children whose result gives both a next page token and a count decides: the count is added to
// progressive_counter, and a count of 0 or should_stop ends the paging, else the next page
// starts with that token. A page without such a child ends the paging too. The roller finishes
// with progressive_results, or with the first page error (pages already done stay done).
//
// Subclasses give make_operation, and next_page_token / page_count for the result of the
// page's list call; should_stop defaults to progressive_counter >= max_results.
#pragma once

#include "Core/Operations/VLMOperation.h"

#include <cstddef>
#include <optional>
#include <string>

class VLMListRollerOperation : public VLMOperation<VLMValueList> {
 public:
  VLMValueList progressive_results;
  std::size_t progressive_counter = 0;
  std::size_t max_results = 10;
  std::size_t max_gmail_fetch_results = 10;
  std::size_t max_chunk_size = 10;
  // Pages started so far (1 while the first page runs).
  std::size_t round = 0;

  // Rolls the first page.
  void execute() override;

  // ---- Own virtual operations, in slot order -------------------------------------------------
  // The page operation for the token (absent: the first page). The base throws
  // operation_error.not_implemented.
  virtual VLMOperationPtr make_operation(const std::optional<std::string>& page_token);
  // The next page token and the number of listed items that a page child's result gives; the
  // base gives neither.
  virtual std::optional<std::string> next_page_token(const VLMValue& result);
  virtual std::optional<std::size_t> page_count(const VLMValue& result);
  // Whether paging ends after the page just counted.
  virtual bool should_stop();

  // Starts the page of the token: round + 1, make_operation (a throw finishes the roller with
  // that error), page_completed as its completion (holding the roller weakly), queued on the
  // sub-queue.
  void roll(const std::optional<std::string>& page_token);
  void page_completed(VLMBaseOperation& page);
};
