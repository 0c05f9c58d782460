// The permission to show the welcome sheet: the add-account chain carries this marker from its
// caller to the step that shows the sheet, which refuses to run without one.
#pragma once

#include <memory>

class VLMAddAccountCreateViewControllerProtocol {
 public:
  virtual ~VLMAddAccountCreateViewControllerProtocol() = default;
  // Never called: holding the marker is what counts.
  virtual void create_view_controller() = 0;
};

class VLMAddAccountCreateViewController final : public VLMAddAccountCreateViewControllerProtocol {
 public:
  // The one instance of the process, made on first use.
  static std::shared_ptr<VLMAddAccountCreateViewController> shared();
  void create_view_controller() override {}
};
