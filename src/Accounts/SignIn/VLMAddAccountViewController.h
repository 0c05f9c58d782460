// The welcome sheet shown after a new account is stored: the application's icon and name, two
// small links (privacy policy, terms of service) and the GO button, in a window of its own
// without close, minimise or resize buttons. GO hands the answer (push and newsletter wishes,
// always both false: the sheet offers no choice) to the waiting step, ends the modal run and
// closes the window. Main thread only.
#pragma once

#include "Accounts/SignIn/VLMAccountPushNewsletterChoose.h"
#include "Core/Errors/VLMError.h"
#include "Core/Operations/VLMValue.h"
#include "Toolkit/Controllers/VLMControllerDrawViewProtocol.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Windows/VLMWindowProtocols.h"

#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Button;
class CheckButton;
class Window;
}  // namespace Gtk

class VLMAccountShadow;

// The receiver of the answer (the step of the add-account chain that waits for the sheet). An
// operation adopting it overrides finish_operation once for both of its bases.
class VLMAddAccountResultViewControllerProtocol {
 public:
  virtual ~VLMAddAccountResultViewControllerProtocol() = default;
  virtual void finish_operation(VLMValue result, std::optional<VLMError> error, bool change_state) = 0;
};

class VLMAddAccountViewControllerProtocol {
 public:
  virtual ~VLMAddAccountViewControllerProtocol() = default;
  virtual std::shared_ptr<VLMAccountShadow> get_account_shadow() const = 0;
  virtual void set_account_shadow(std::shared_ptr<VLMAccountShadow> shadow) = 0;
  virtual std::weak_ptr<VLMAddAccountResultViewControllerProtocol> get_add_account_result_delgatex() const = 0;
  virtual void set_add_account_result_delgatex(std::weak_ptr<VLMAddAccountResultViewControllerProtocol> receiver) = 0;
};

class VLMAddAccountViewController : public VLMViewController,
                                    public VLMAddAccountViewControllerProtocol,
                                    public VLMControllerDrawViewProtocol,
                                    public VLMWindowGeneratorProtocol {
 public:
  // The window made for the sheet (VLMNewsLetterWindow.h).
  class VLMNewsLetterWindow;

  VLMAddAccountViewController();
  ~VLMAddAccountViewController() override;

  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::weak_ptr<VLMAddAccountResultViewControllerProtocol> add_account_result_delgatex;
  Gtk::CheckButton* push_btn = nullptr;        // never laid out: the answer says no push
  Gtk::CheckButton* newsletter_btn = nullptr;  // never laid out: the answer says no newsletter

  // Settings of the build (set at start-up): the addresses the two links open.
  static std::string privacy_policy_url;
  static std::string terms_of_service_url;

  // Actions.
  void go_on();
  void privacy_policy();
  void term_of_service();

  void draw_background(Gtk::Snapshot& snapshot, const VLMRect& rect) override;

  // Always 600 x 600 (a size set is kept by the base but not read).
  std::optional<VLMSize> preferred_content_size() const override { return VLMSize{600, 600}; }
  std::unique_ptr<Gtk::Window> make_generated_window() override;

  std::shared_ptr<VLMAccountShadow> get_account_shadow() const override { return account_shadow; }
  void set_account_shadow(std::shared_ptr<VLMAccountShadow> shadow) override { account_shadow = std::move(shadow); }
  std::weak_ptr<VLMAddAccountResultViewControllerProtocol> get_add_account_result_delgatex() const override {
    return add_account_result_delgatex;
  }
  void set_add_account_result_delgatex(std::weak_ptr<VLMAddAccountResultViewControllerProtocol> receiver) override {
    add_account_result_delgatex = std::move(receiver);
  }

  // The sheet's buttons (for keyboard focus and tests).
  Gtk::Button* go_button() const { return go_button_; }
  Gtk::Button* privacy_button() const { return privacy_button_; }
  Gtk::Button* terms_button() const { return terms_button_; }

 protected:
  void load_view() override;
  void view_did_load() override;
  void apply_appearance() override;

 private:
  Gtk::Button* go_button_ = nullptr;
  Gtk::Button* privacy_button_ = nullptr;
  Gtk::Button* terms_button_ = nullptr;
};
