// The editor pane in a harness window, bound to a composer model made from a local draft of a
// scratch store, with the page resources of the program in a scratch render folder. The owner
// records what the pane asks of it (inline copies go into the message's folder); links, mail-to
// links and alerts are recorded instead of opened or shown; a loopback server counts requests.
// Everything is waited for by its event (the page's ready message, a completion, a record).
#pragma once

#include "Composer/Editor/VLMComposerEditorViewController.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Drafts/DraftsFixture.h"
#include "Drafts/Model/VLMComposerProxyMessageUtility.h"
#include "Core/Utilities/VLMFileUrls.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/UriLauncher.h"
#include "Toolkit/Helpers/VLMMailtoLink.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "guisupport/GuiTest.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestFolders.h"
#include "support/TextCount.h"

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The message the pane edits: a real composer model, counting the changes panes make to it.
class CountingModel : public VLMComposerMessageProtocol {
 public:
  explicit CountingModel(std::shared_ptr<VLMComposerProxyMessage> model) : model(std::move(model)) {}
  composer_style style() const override { return model->style(); }
  composer_type type() const override { return model->type(); }
  const VLMComposerRenderSender& sender() const override { return model->sender(); }
  void set_sender(VLMComposerRenderSender sender) override { model->set_sender(std::move(sender)); }
  std::vector<VLMComposerAttachment>& attachments() override { return model->attachments(); }
  const std::optional<fs::path>& composer_folder() const override { return model->composer_folder(); }
  const std::string& subject() const override { return model->subject(); }
  void set_subject(std::string subject) override { model->set_subject(std::move(subject)); }
  const std::string& html() const override { return model->html(); }
  void set_html(std::string html) override {
    ++html_sets;
    model->set_html(std::move(html));
  }
  bool is_ever_modified() const override { return model->is_ever_modified(); }
  void mark_modified() override {
    ++marks;
    model->mark_modified();
  }
  void set_modified(bool flag) override { model->set_modified(flag); }
  bool is_modified() const override { return model->is_modified(); }
  std::vector<VLMComposerAddress> recipients_of_type(recipient_type type) const override {
    return model->recipients_of_type(type);
  }
  void set_recipients_of_type(recipient_type type, std::vector<VLMComposerAddress> recipients) override {
    model->set_recipients_of_type(type, std::move(recipients));
  }
  bool is_signature_editor() const override { return signature_editor || model->is_signature_editor(); }
  bool can_send_and_archive() override { return model->can_send_and_archive(); }
  bool has_recipients() const override { return model->has_recipients(); }

  std::shared_ptr<VLMComposerProxyMessage> model;
  bool signature_editor = false;  // shown as the signature editor's model
  int html_sets = 0;
  int marks = 0;
};

// The composer's side of the pane: inline copies into the message's folder, attachments noted.
class RecordingOwner : public VLMComposerEditorViewControllerProtocol {
 public:
  std::optional<fs::path> add_internal_attachment(const fs::path& file) override {
    internal.push_back(file);
    if (!folder) return std::nullopt;
    const fs::path copy = unique_file_url(*folder / file.filename());
    std::error_code error;
    fs::copy_file(file, copy, error);
    if (error) return std::nullopt;
    return copy;
  }
  void add_external_attachment(const fs::path& file) override { external.push_back(file); }

  std::optional<fs::path> folder;
  std::vector<fs::path> internal;
  std::vector<fs::path> external;
};

class EditorFixture : public VLMDraftsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nova::test::gtk_ready()) << "no display";
    VLMDraftsFixture::SetUp();
    auto& config = VLMConfig::shared();
    saved_config_ = {config.app_file_path, config.app_html_composer_path, config.app_composer_assets_path,
                     config.app_html_signature_path, config.app_signature_assets_path};
    saved_temp_ = config.app_system_temp_path;
    const fs::path render = folder.path() / "RenderComposer" / "v1";
    config.app_file_path = (folder.path() / "Files").string();
    config.app_html_composer_path = render.string();
    config.app_composer_assets_path = (render / "Assets").string();
    config.app_html_signature_path = (folder.path() / "RenderSignature" / "v1").string();
    config.app_signature_assets_path = (folder.path() / "RenderSignature" / "v1" / "Assets").string();
    for (const auto& path : {*config.app_composer_assets_path, *config.app_signature_assets_path}) fs::create_directories(path);
    temp = folder.path() / "tmp";
    fs::create_directories(temp);
    fs::permissions(temp, fs::perms::owner_all);
    config.app_system_temp_path = temp.string();
    VLMHtmlManager::shared().copy_mac_composer_resources(*config.app_composer_assets_path);

    preferences.set_value(vlm_pref::auto_load_remote_images, int64_t{0});

    server.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(requests_mutex_);
      requests_.push_back(request.path);
      response.set_content("GIF89a", "image/gif");
    });
    server.start();

    nova::ui::set_uri_launcher([this](const std::string& uri) {
      launched.push_back(uri);
      return true;
    });
    nova::ui::set_alert_responder([this](const nova::ui::AlertContent& content, bool) {
      alerts.push_back(content.message + " | " + content.detail);
      return 0;
    });
    VLMPresenterUtility::set_mailto_handler([this](const VLMMailtoLink& link) {
      mailtos.push_back(link.to.empty() ? std::string() : link.to.front());
      return true;
    });

    pane = std::make_shared<VLMComposerEditorViewController>(&preferences);
    pane->composer_editor_delegatex = owner;
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(640, 480);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    other_field = Gtk::make_managed<Gtk::Entry>();
    box->append(*other_field);
    pane->view().set_vexpand(true);
    box->append(pane->view());
    window->set_child(*box);
    window->present();
    ASSERT_TRUE(nova::test::wait_until([&] { return pane->view().get_mapped(); }));
  }

  void TearDown() override {
    if (window) {
      window->unset_child();
      window->destroy();
    }
    pane.reset();
    window.reset();
    nova::ui::set_uri_launcher({});
    nova::ui::set_alert_responder({});
    VLMPresenterUtility::set_mailto_handler({});
    server.stop();
    auto& config = VLMConfig::shared();
    config.app_file_path = saved_config_[0];
    config.app_html_composer_path = saved_config_[1];
    config.app_composer_assets_path = saved_config_[2];
    config.app_html_signature_path = saved_config_[3];
    config.app_signature_assets_path = saved_config_[4];
    config.app_system_temp_path = saved_temp_;
    VLMDraftsFixture::TearDown();
  }

  // A model of a new local draft of the type, its body `body`.
  std::shared_ptr<CountingModel> make_model(composer_type type, const std::string& body) {
    const auto draft = make_draft(raw_value(composer_style::html), raw_value(type),
                                  [&](Transaction&, VLMLocalMessage& d) { d.set_html(body); });
    auto model = stack->perform_read([&](Transaction& t) {
      return VLMComposerProxyMessageUtility::create_composer_message(VLMLocalMessage(t.object(draft)));
    });
    owner->folder = model->composer_folder();
    return std::make_shared<CountingModel>(model);
  }

  // Binds the model and waits until the page is ready and its HTML is the model's.
  bool bind(const std::shared_ptr<CountingModel>& model) {
    const int sets = model->html_sets;
    pane->set_composer_message(model);
    // One set when the ready page gives its own form.
    return nova::test::wait_until([&] { return pane->web_view_controller()->is_page_ready() && model->html_sets >= sets + 1; });
  }

  VLMComposerWKWebView& web_view() { return *pane->web_view_controller()->composer_wk_web_view(); }

  // A script's value in our script world (JSON text), or "error: " and the error.
  std::string js(const std::string& script) {
    std::optional<std::string> value;
    web_view().evaluate_javascript(script, [&](std::optional<std::string> json, std::optional<std::string> error) {
      value = error ? "error: " + *error : json.value_or("(none)");
    });
    EXPECT_TRUE(nova::test::wait_until([&] { return value.has_value(); })) << script;
    return value.value_or("");
  }
  // The page's HTML as the program reads it.
  std::string page_html() {
    const auto value = nlohmann::json::parse(js("vlm_html()"), nullptr, false);
    return value.is_string() ? value.get<std::string>() : std::string();
  }
  // Runs a toolbar command and waits for its completion; false when it was not called before
  // `until` (an alert, say) came true.
  bool command(editor_command name, nlohmann::json arguments, std::string* result = nullptr) {
    bool done = false;
    pane->handle_toolbar_command(name, std::move(arguments), [&](const std::string& value) {
      if (result) *result = value;
      done = true;
    });
    return nova::test::wait_until([&] { return done; });
  }
  void select_all_text() { js("(() => { const r = document.createRange(); r.selectNodeContents(document.getElementById('vlm_editor')); "
                              "const s = getSelection(); s.removeAllRanges(); s.addRange(r); return 1; })()"); }

  std::vector<std::string> requests() {
    std::lock_guard lock(requests_mutex_);
    return requests_;
  }

  nova::test::LogCapture log;
  VLMPreferenceData preferences;
  nova::test::LoopbackHttpServer server;
  std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
  std::shared_ptr<VLMComposerEditorViewController> pane;
  std::unique_ptr<Gtk::Window> window;
  Gtk::Entry* other_field = nullptr;
  fs::path temp;
  std::vector<std::string> launched;
  std::vector<std::string> alerts;
  std::vector<std::string> mailtos;

 private:
  std::vector<std::optional<std::string>> saved_config_;
  std::string saved_temp_;
  std::mutex requests_mutex_;
  std::vector<std::string> requests_;
};
