// What the preferences tests share: a display, a store with accounts, the preference store read
// from a fresh folder with every default back in place, and the changes it announces.
#pragma once

#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Store/DataOperationFixture.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "guisupport/GuiTest.h"
#include "support/TestFolders.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <array>
#include <any>
#include <cstdint>
#include <string>
#include <vector>

class PreferencesFixture : public VLMDataOperationFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nova::test::gtk_ready()) << "no display";
    VLMDataOperationFixture::SetUp();
    auto& store = VLMPreferenceData::shared();
    store.load(prefs_folder.path().string());
    for (const auto& [key, value] : vlm_pref::defaults()) store.set_value(key, value);
    store.wait_until_idle();
  }
  void TearDown() override {
    VLMPreferenceData::shared().wait_until_idle();
    observers.clear();
    VLMDataOperationFixture::TearDown();
  }

  // An account (or, with an owner, a send-as alias of it) as the store keeps it.
  void add_account(const std::string& mail, int order, bool enabled = true, const char* owner = nullptr,
                   bool unified = false) {
    stack->perform_sync([&](nova::data::Transaction& t) {
      VLMAccount account = owner ? VLMAccount(VLMAlias::create(t).object()) : VLMAccount::create(t);
      account.set_mail(mail);
      account.set_order(static_cast<std::int16_t>(order));
      account.set_accountState(static_cast<std::int16_t>(enabled ? account_state::enabled : account_state::disabled));
      account.set_accountType(static_cast<std::int16_t>(unified ? account_type::all : account_type::gmail));
      if (owner) {
        account.set_alias(1);
        for (VLMAccount candidate : VLMAccount::fetch(t, VLMAccount::request())) {
          if (candidate.mail() == owner) VLMAlias(account.object()).set_account(candidate);
        }
      }
    });
  }

  // Stores the value and waits until it is in place.
  static void store(const std::string& key, VLMPreferenceValue value) {
    VLMPreferenceData::shared().set_value(key, std::move(value));
    VLMPreferenceData::shared().wait_until_idle();
  }
  static std::optional<std::int64_t> stored_integer(const std::string& key) {
    return VLMPreferenceData::shared().get_integer(key);
  }
  static std::optional<std::string> stored_text(const std::string& key) {
    return VLMPreferenceData::shared().get_text(key);
  }

  // Collects the values the change notifications of the key carry, on the main thread.
  void watch(const std::string& key) {
    observers.push_back(nova::NotificationCenter::default_center().add_observer(
        key, nova::DispatchQueue::main(), [this](const nova::Notification& n) {
          auto found = n.user_info.find(vlm_pref::info_key);
          if (found != n.user_info.end()) announced.push_back(found->second);
        }));
  }
  // The integers announced so far, after waiting until there are `count` of them.
  std::vector<std::int64_t> announced_integers(std::size_t count) {
    nova::test::wait_until([&] { return announced.size() >= count; });
    std::vector<std::int64_t> values;
    for (const auto& value : announced) {
      if (auto* integer = std::any_cast<std::int64_t>(&value)) values.push_back(*integer);
    }
    return values;
  }

  // The widget's border box in the other widget's coordinates: x, y, width, height.
  static std::array<int, 4> border_box(Gtk::Widget& widget, Gtk::Widget& within) {
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(widget.gobj(), within.gobj(), &bounds)) return {-1, -1, -1, -1};
    return {static_cast<int>(bounds.origin.x), static_cast<int>(bounds.origin.y),
            static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height)};
  }

  nova::test::ScratchFolder prefs_folder;
  std::vector<nova::ObserverToken> observers;
  std::vector<std::any> announced;
};
