// The delegates of the folder-emptying chain. The cleaning operation is told the progress of
// its folders (the Gmail thread totals of the labels read, the messages handled by finished
// passes); the two others mark who stands behind a chain.
#pragma once

#include <cstdint>

class VLMSpecialOperationProtocol {
 public:
  virtual ~VLMSpecialOperationProtocol() = default;
};

class VLMCleanLabelFromMessagesOperationProtocol {
 public:
  virtual ~VLMCleanLabelFromMessagesOperationProtocol() = default;
};

class VLMCleanLabelFromMessagesMutlipleConnOperationProtocol {
 public:
  virtual ~VLMCleanLabelFromMessagesMutlipleConnOperationProtocol() = default;
  // A label was read: its Gmail thread total.
  virtual void add_folder_thread_count(std::uint64_t count) = 0;
  // A pass ended: the messages it handled.
  virtual void add_folder_thread_patrial_count(std::uint64_t count) = 0;
};
