// Printing in a windowed session: a store and a render folder of their own, a dispatcher whose
// printer is the viewer's (or an operation a test builds), whose alerts are recorded, and print
// settings that write a PDF into the scratch folder. A loopback server records the requests of
// remote images; a route can be held open so that a page never finishes loading.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "App/Interface/VLMInterface.h"
#include "Core/Operations/VLMOperation.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Viewer/Print/VLMPrintFactory.h"
#include "Viewer/Print/VLMPrintSettings.h"
#include "Viewer/Render/RenderFixture.h"
#include "guisupport/GuiTest.h"
#include "support/LoopbackHttpServer.h"

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Notes each error shown, then shows it as the application does (the fixture's alert responder
// answers the alert).
class PrintRecordingEffects : public VLMInterfaceEffects {
 public:
  std::vector<std::string> alerts;
  void present_error(const VLMError& error) override {
    alerts.push_back(error.text());
    VLMInterfaceEffects::present_error(error);
  }
};

// The viewer's printer, or what `replacement` makes; every operation made is kept.
class PrintRecordingPrinter : public VLMInterfacePrinter {
 public:
  VLMPrintFactory real;
  std::function<VLMOperationPtr()> replacement;
  std::vector<VLMOperationPtr> made;
  VLMOperationPtr make_print_operation(const VLMShadowRef<VLMThread>& thread, const VLMShadowRef<VLMMessage>& message,
                                       const VLMShadowRef<VLMFolder>& folder) override {
    VLMOperationPtr operation = replacement ? replacement() : real.make_print_operation(thread, message, folder);
    made.push_back(operation);
    return operation;
  }
};

class VLMPrintFixture : public VLMRenderFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nova::test::gtk_ready()) << "no display";
    VLMRenderFixture::SetUp();
    saved_stack_ = nova::data::Stack::default_stack();
    nova::data::Stack::set_default_stack(stack);
    saved_settings_ = VLMPrintSettings::shared();
    VLMPrintSettings settings;
    settings.output_file = pdf();
    VLMPrintSettings::set_shared(settings);
    set_remote_images(0);

    server.server().Get("/held.png", [this](const httplib::Request& req, httplib::Response& res) {
      note(req.path);
      std::unique_lock lock(hold_mutex_);
      hold_released_.wait(lock, [this] { return released_; });
      res.set_content("GIF89a", "image/gif");
    });
    server.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      note(req.path);
      res.set_content("GIF89a", "image/gif");
    });
    server.start();

    nova::ui::set_alert_responder([this](const nova::ui::AlertContent&, bool) {
      ++alerts_answered;
      return 0;
    });
    defaults = std::make_unique<nova::UserDefaults>(folder.path() / "defaults.ini");
    accounts = std::make_shared<VLMAccountManager>(*defaults);
    ui = std::make_shared<VLMInterface>(accounts);
    ui->printer = printer;
    ui->effects = effects;
  }
  void TearDown() override {
    {
      std::lock_guard lock(hold_mutex_);
      released_ = true;
    }
    hold_released_.notify_all();
    nova::test::wait_until([&] { return ui->interface_queue.operation_count() == 0; });
    nova::drain_main_queue();  // views and jobs are let go there
    server.stop();
    nova::ui::set_alert_responder(nullptr);
    VLMPrintSettings::set_shared(saved_settings_);
    set_remote_images(0);
    nova::data::Stack::set_default_stack(saved_stack_);
    VLMRenderFixture::TearDown();
  }

  std::filesystem::path pdf() const { return folder.path() / "out.pdf"; }

  static void set_remote_images(std::int64_t value) {
    VLMPreferenceData::shared().set_value("pref_auto_load_remote_images", value);
  }

  // Prints as the interface's print command does, then queues a second command behind it; true
  // once the second has run (so the print operation has finished).
  bool print_and_follow(const VLMShadowRef<VLMThread>& thread, const VLMShadowRef<VLMMessage>& message) {
    ui->print_item(thread, message);
    auto next = std::make_shared<VLMOperation<bool>>();
    next->set_execute_block([](VLMBaseOperation& operation) { operation.finish(true, std::nullopt); });
    ui->interface_queue.add_operation(next);
    return nova::test::wait_until([&] { return next->is_finished(); });
  }
  // The alerts, once the one expected has come (or none when `expected` is 0).
  const std::vector<std::string>& alerts(std::size_t expected) {
    if (expected > 0) nova::test::wait_until([&] { return effects->alerts.size() >= expected; });
    nova::drain_main_queue();
    return effects->alerts;
  }
  // The text of the PDF, as pdftotext reads it (empty when it cannot).
  std::string pdf_text() const {
    const std::string command = "pdftotext -layout '" + pdf().string() + "' -";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
      pclose(pipe);
    }
    return text;
  }
  std::vector<std::string> requests() {
    std::lock_guard lock(requests_mutex_);
    return requests_;
  }

  int alerts_answered = 0;  // alerts the application put up
  std::unique_ptr<nova::UserDefaults> defaults;
  std::shared_ptr<VLMAccountManager> accounts;
  std::shared_ptr<VLMInterface> ui;
  std::shared_ptr<PrintRecordingPrinter> printer = std::make_shared<PrintRecordingPrinter>();
  std::shared_ptr<PrintRecordingEffects> effects = std::make_shared<PrintRecordingEffects>();
  nova::test::LoopbackHttpServer server;

 private:
  void note(const std::string& path) {
    std::lock_guard lock(requests_mutex_);
    requests_.push_back(path);
  }

  std::shared_ptr<nova::data::Stack> saved_stack_;
  VLMPrintSettings saved_settings_;
  std::mutex requests_mutex_;
  std::vector<std::string> requests_;
  std::mutex hold_mutex_;
  std::condition_variable hold_released_;
  bool released_ = false;
};
