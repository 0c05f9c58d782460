// What the pane tests share: google-fake with Alice (her labels listed into the store, a send-as
// alias) and Bob signed in, the unified account, the preference store on a fresh file, the
// alerts and launched links caught instead of shown, the "pref_ordigno" posts counted, and the
// pane under test shown in a window.
#pragma once

#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/System/EventsClient.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/UriLauncher.h"
#include "Sync/SyncNetTest.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "guisupport/GuiTest.h"
#include "support/TestFolders.h"

#include <gtkmm/window.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace nova::test {

class PanesFakeTest : public SyncNetTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    SyncNetTest::SetUp();
    auto& prefs = VLMPreferenceData::shared();
    prefs.load(prefs_folder.path().string());
    for (const auto& [key, value] : vlm_pref::defaults()) prefs.set_value(key, value);
    prefs.wait_until_idle();
    store_alice_and_bob();
    add_alias_of_alice();
    nova::ui::set_alert_responder([this](const nova::ui::AlertContent& content, bool) {
      alerts.push_back(content.message + " | " + content.detail);
      return 0;
    });
    nova::ui::set_uri_launcher([this](const std::string& uri) {
      launched.push_back(uri);
      return true;
    });
    ordigno_token.emplace(nova::NotificationCenter::default_center().add_observer(
        vlm_pref::ordigno, nullptr, [this](const nova::Notification&) { ++ordigno_posts; }));
  }
  void TearDown() override {
    if (window) {
      window->unset_child();
      window->destroy();
      window.reset();
    }
    pane.reset();
    spin_for(std::chrono::milliseconds(20));
    ordigno_token.reset();
    nova::ui::set_alert_responder({});
    nova::ui::set_uri_launcher({});
    VLMPreferenceData::shared().wait_until_idle();
    SyncNetTest::TearDown();
  }

  // Shows the pane's view in a window of its size and waits until it is on screen.
  template <class Pane>
  std::shared_ptr<Pane> show(std::shared_ptr<Pane> shown) {
    pane = shown;
    window = std::make_unique<Gtk::Window>();
    const auto size = shown->preferred_content_size().value_or(VLMSize{500, 400});
    window->set_default_size(static_cast<int>(size.width), static_cast<int>(size.height));
    window->set_child(shown->view());
    window->present();
    EXPECT_TRUE(wait_until([&] { return shown->view().get_mapped() && shown->view().get_width() > 0; }));
    return shown;
  }

  // A send-as alias of Alice, as the alias sync stores it.
  void add_alias_of_alice() {
    stack().perform_sync([&](nova::data::Transaction& t) {
      VLMAccount alias(VLMAlias::create(t).object());
      alias.set_mail("alice@work.example.com");
      alias.set_alias(1);
      alias.set_accountState(1);
      alias.set_accountType(2);
      alias.set_order(5);
      VLMAlias(alias.object()).set_account(alice->account.in(t));
    });
  }

  // Reads a value of the stored account.
  template <class Read>
  auto with_account(const std::shared_ptr<VLMAccountShadow>& shadow, Read read) {
    return stack().perform_read([&](nova::data::Transaction& t) { return read(shadow->account.in(t)); });
  }

  // Whether the events log holds the event (waiting for it to be written).
  bool event_logged(const std::string& name) {
    return wait_until([&] {
      std::ifstream file(nova::EventsClient::shared().file());
      std::stringstream text;
      text << file.rdbuf();
      return text.str().find("] " + name + "\"") != std::string::npos;
    });
  }

  // The widgets of the type inside the widget, depth first.
  template <class T>
  static void collect(Gtk::Widget& within, std::vector<T*>& found) {
    for (Gtk::Widget* child = within.get_first_child(); child; child = child->get_next_sibling()) {
      if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
      collect(*child, found);
    }
  }

  ScratchFolder prefs_folder;
  std::shared_ptr<VLMViewController> pane;
  std::unique_ptr<Gtk::Window> window;
  std::vector<std::string> alerts;
  std::vector<std::string> launched;
  std::atomic<int> ordigno_posts{0};
  std::optional<nova::ObserverToken> ordigno_token;
};

}  // namespace nova::test
