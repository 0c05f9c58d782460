// The sender row of a composer over the shared composer fixture (its text editor pane has no
// signature block, so a chosen sender never moves the draft): what the menu offers, the sender
// picked at set-up, and a choice that changes only the button and the message.
#include "ComposerFixture.h"

#include "Composer/Sender/VLMComposerSenderPopUpBtnViewController.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <giomm/menu.h>

namespace {

using nova::test::wait_until;

// The title of a menu's item.
std::string item_title(const Gio::MenuModel& menu, int index) {
  const Glib::VariantBase label =
      menu.get_item_attribute(index, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
  if (!label.gobj()) return {};
  return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get();
}


class SenderRowTest : public ComposerFixture {
 protected:
  // A second enabled account, an alias of Ann's, and an enabled account without a mail.
  void add_accounts() {
    stack->perform_sync([&](Transaction& t) {
      VLMAccount bea = VLMAccount::create(t);
      bea.set_mail(std::string("bea@example.org"));
      bea.set_accountType(raw_value(account_type::gmail));
      bea.set_accountState(raw_value(account_state::enabled));
      bea.set_order(2);
      second = bea.object_id();
      add_folder(t, bea, folder_type::draft);
      VLMAlias alias = VLMAlias::create(t);
      alias.set_mail(std::string("ann.work@example.org"));
      alias.set_alias(1);
      alias.set_account(VLMAccount(t.object(account)));
      alias.set_accountType(raw_value(account_type::gmail));
      alias.set_accountState(raw_value(account_state::enabled));
      alias.set_order(3);
      VLMAccount nameless = VLMAccount::create(t);
      nameless.set_accountType(raw_value(account_type::gmail));
      nameless.set_accountState(raw_value(account_state::enabled));
      nameless.set_order(0);
      VLMAccount disabled = VLMAccount::create(t);
      disabled.set_mail(std::string("off@example.org"));
      disabled.set_accountType(raw_value(account_type::gmail));
      disabled.set_accountState(raw_value(account_state::disabled));
      disabled.set_order(4);
    });
  }

  static std::shared_ptr<VLMComposerSenderPopUpBtnViewController> row_of(
      const std::shared_ptr<VLMComposerViewController>& composer) {
    return std::dynamic_pointer_cast<VLMComposerSenderPopUpBtnViewController>(composer->account_pop_up_controller());
  }

  static std::vector<std::string> titles(const std::shared_ptr<Gio::Menu>& menu) {
    std::vector<std::string> found;
    for (int i = 0; i < menu->get_n_items(); ++i) {
      found.push_back(item_title(*menu, i));
    }
    return found;
  }

  static std::string shown_mail(const std::shared_ptr<VLMComposerSenderPopUpBtnViewController>& row) {
    return row->composer_account_drop_btn()->account_composer_label()->text().value_or("<none>");
  }

  static std::string sender_mail(const std::shared_ptr<VLMComposerViewController>& composer) {
    const auto& shadow = composer->composer_message()->sender().account_shadow;
    return shadow ? shadow->mail : "<none>";
  }

  ObjectId second;
};

TEST_F(SenderRowTest, WithOneAccountTheMenuIsEmptyAndTheSenderIsShownWithoutAChange) {
  auto composer = launch(composer_type::new_message);
  ASSERT_TRUE(composer);
  auto row = row_of(composer);
  ASSERT_TRUE(row);
  nova::drain_main_queue();
  EXPECT_EQ(shown_mail(row), "ann@example.org");
  EXPECT_TRUE(titles(row->build_account_menu()).empty());
  EXPECT_FALSE(composer->composer_message()->is_modified());
  tick();
  EXPECT_TRUE(saves_done());
  EXPECT_TRUE(commands.empty()) << "nothing to save, nothing to ask";
}

TEST_F(SenderRowTest, TheMenuOffersTheOtherAccountsWithAMailAndAChoiceChangesTheButtonAndTheMessage) {
  add_accounts();
  auto composer = launch(composer_type::new_message);
  ASSERT_TRUE(composer);
  auto row = row_of(composer);
  ASSERT_TRUE(row);
  nova::drain_main_queue();
  // Set-up: the draft's sender, though an account without mail comes first in the list.
  EXPECT_EQ(shown_mail(row), "ann@example.org");
  EXPECT_FALSE(composer->composer_message()->is_modified());
  const ObjectId before = draft;
  EXPECT_EQ(titles(row->build_account_menu()), (std::vector<std::string>{"bea@example.org", "ann.work@example.org"}));

  // The menu's item, as a click on it runs it.
  row->view().activate_action(std::string(VLMComposerSenderPopUpBtnViewController::action_group) + "." +
                                  VLMComposerSenderPopUpBtnViewController::change_account_action,
                              Glib::Variant<gint32>::create(0));
  nova::drain_main_queue();
  EXPECT_EQ(shown_mail(row), "bea@example.org");
  EXPECT_EQ(sender_mail(composer), "bea@example.org");
  EXPECT_TRUE(composer->composer_message()->is_modified());
  EXPECT_EQ(titles(row->build_account_menu()), (std::vector<std::string>{"ann@example.org", "ann.work@example.org"}));

  // This editor never puts a signature in place: the draft stays where it is.
  EXPECT_TRUE(saves_done());
  ASSERT_TRUE(composer->draft_monitor);
  EXPECT_EQ(composer->draft_monitor->object(), before);
  EXPECT_TRUE(commands_of(vlm_action_type::delete_draft).empty());
  EXPECT_TRUE(alerts.empty());
}

TEST_F(SenderRowTest, ChoosingTheShownSenderAgainChangesNothing) {
  add_accounts();
  auto composer = launch(composer_type::new_message);
  ASSERT_TRUE(composer);
  auto row = row_of(composer);
  nova::drain_main_queue();
  // The shown account itself, another stored row of the same mail, and no account.
  row->select_account(row->current_account);
  const auto twin = stack->perform_sync([&](Transaction& t) {
    VLMAccount same = VLMAccount::create(t);
    same.set_mail(std::string("ann@example.org"));
    same.set_accountState(raw_value(account_state::disabled));
    return VLMComposerSenderPopUpBtnViewController::SenderAccount{VLMShadowRef<VLMAccount>(same), same.zguid(), same.mail()};
  });
  row->select_account(twin);
  row->select_account(std::nullopt);
  nova::drain_main_queue();
  EXPECT_EQ(shown_mail(row), "ann@example.org");
  EXPECT_FALSE(composer->composer_message()->is_modified());
}

}  // namespace
