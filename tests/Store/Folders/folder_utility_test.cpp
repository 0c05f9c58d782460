/*
 * Checks how VLMFolderUtility turns a Gmail label into a stored folder and how a folder is then
 * shown. create_folder derives the type and visibility from the label id and the short name from
 * the label name, and copies the remaining fields; update_counters later refreshes the four
 * counts. folder_name, folder_icon_name and system_folders work from the stored type, so a wrong
 * type at creation would show up in the menu. Most tests are tables of input and expected output
 * run inside one transaction.
 */
#include "Store/Folders/VLMFolderUtility.h"
#include "Store/Threads/ThreadFixture.h"

namespace {

class FolderUtilityTest : public VLMStoreFixture {};

// One stored type and path with the name and icon expected for them. The path matters for type
// 2000 alone: type 9 with the path "Odd" is still shown as "Unknown".
struct NameCase {
  std::int16_t type;
  std::optional<std::string> path;
  const char* name;
  const char* icon;
};

TEST_F(FolderUtilityTest, NamesAndIconsFollowTheFolderType) {
  const std::vector<NameCase> cases = {
      {1, "INBOX", "Inbox", "f_inbox"},
      {2, "STARRED", "Starred", "f_starred"},
      {3, "SENT", "Sent", "f_sent"},
      {4, "DRAFT", "Draft", "f_drafts"},
      {5, "SPAM", "Spam", "f_spam"},
      {6, "TRASH", "Trash", "f_trash"},
      {7, "UNREAD", "Unread", "f_unread"},
      {8, "IMPORTANT", "Important", "f_important"},
      {50, std::nullopt, "All Mail", "f_allmail"},
      {300, "CATEGORY_PERSONAL", "Personal", "f_personal"},
      {301, "CATEGORY_UPDATES", "Updates", "f_updates"},
      {302, "CATEGORY_SOCIAL", "Social", "f_social"},
      {303, "CATEGORY_PROMOTIONS", "Promotions", "f_promotions"},
      {304, "CATEGORY_FORUMS", "Forums", "f_forum"},
      {2000, "Projects/Nova", "Projects/Nova", "folder"},  // the whole path, not its last part
      {2000, std::nullopt, "Unknown", "folder"},
      {9, "Odd", "Unknown", "folder"},
      {0, std::nullopt, "Unknown", "folder"},
  };
  stack->perform_sync([&](Transaction& t) {
    for (const NameCase& c : cases) {
      // Built directly rather than through create_folder, so that types which no label id
      // produces, such as 0, 9 and 50, can be tried as well.
      VLMFolder folder = VLMFolder::create(t);
      folder.set_folderType(c.type);
      folder.set_path(c.path);
      EXPECT_EQ(VLMFolderUtility::folder_name(folder), c.name) << "type " << c.type;
      EXPECT_EQ(VLMFolderUtility::folder_icon_name(folder), c.icon) << "type " << c.type;
    }
  });
  // A null handle takes the same fallback as an unknown type, so callers may ask before a folder
  // has been chosen. No transaction is needed, as there is no object to read.
  EXPECT_EQ(VLMFolderUtility::folder_name(VLMFolder()), "Unknown");
  EXPECT_EQ(VLMFolderUtility::folder_icon_name(VLMFolder()), "folder");
}

// A label id with the type and visibility it must give. Ids outside the known set, and a missing
// id, fall back to 2000 and stay hidden; the Unread, Important and category folders are recognised
// but hidden too.
struct LabelIdCase {
  std::optional<std::string> id;
  std::int16_t type;
  std::int16_t visible;
};

TEST_F(FolderUtilityTest, TheLabelIdGivesTheTypeAndTheVisibleSystemFoldersShow) {
  const std::vector<LabelIdCase> cases = {
      {"INBOX", 1, 1},  {"STARRED", 2, 1},    {"SENT", 3, 1},
      {"DRAFT", 4, 1},  {"SPAM", 5, 1},       {"TRASH", 6, 1},
      {"UNREAD", 7, 0}, {"IMPORTANT", 8, 0},  {"CATEGORY_PERSONAL", 300, 0},
      {"CATEGORY_UPDATES", 301, 0}, {"CATEGORY_SOCIAL", 302, 0}, {"CATEGORY_PROMOTIONS", 303, 0},
      {"CATEGORY_FORUMS", 304, 0},
      {"inbox", 2000, 0},  // compared case-sensitively: a user label
      {"Label_17", 2000, 0},
      {std::nullopt, 2000, 0},
  };
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    for (const LabelIdCase& c : cases) {
      VLMGmailLabel label;
      label.id = c.id;
      // The name mirrors the id where there is one; the row without an id gets a plain name, so
      // its type can come from nothing but the fallback.
      label.name = c.id.value_or("Unnamed");
      VLMFolder folder = VLMFolderUtility::create_folder(account, label, t);
      EXPECT_EQ(folder.folderType(), c.type) << c.id.value_or("(no id)");
      EXPECT_EQ(folder.folder_visible(), c.visible) << c.id.value_or("(no id)");
      // Both sides are optional, so this also proves that a missing id is stored as missing and
      // not as some text.
      EXPECT_EQ(folder.gmailLabelId(), c.id);
    }
  });
}

TEST_F(FolderUtilityTest, CreateFolderCopiesTheLabel) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    VLMGmailLabel label;
    label.id = "Label_3";
    label.name = "Clients/Europe/Berlin";
    label.type = "user";
    label.labelListVisibility = "labelShowIfUnread";
    label.messageListVisibility = "hide";
    // The first member ends up in folder_color and the second in folder_bg_color; swapping them
    // would exchange the two colours on screen.
    label.color = VLMGmailLabel::Color{"#fb4c2f", "#ffffff"};
    label.messagesTotal = 40;
    label.messagesUnread = 3;
    label.threadsTotal = 12;
    label.threadsUnread = 2;
    VLMFolder folder = VLMFolderUtility::create_folder(account, label, t);

    EXPECT_EQ(folder.account(), account);
    // Setting the folder's account also fills the account's own list, so create_folder's caller
    // does not have to add the folder there.
    EXPECT_EQ(account.folders(), std::vector<VLMFolder>{folder});
    EXPECT_EQ(folder.path(), "Clients/Europe/Berlin");
    // The short name is cut from the label name while path keeps the full text, here
    // "Clients/Europe/Berlin" and "Berlin".
    EXPECT_EQ(folder.name(), "Berlin");
    EXPECT_EQ(folder.gmailOwner(), "user");
    EXPECT_EQ(folder.gmailLabelListVisibility(), "labelShowIfUnread");
    EXPECT_EQ(folder.gmailMessageListVisibility(), "hide");
    EXPECT_EQ(folder.folder_color(), "#fb4c2f");
    EXPECT_EQ(folder.folder_bg_color(), "#ffffff");
    EXPECT_EQ(folder.gmailMessagesTotal(), 40);
    EXPECT_EQ(folder.gmailMessagesUnread(), 3);
    EXPECT_EQ(folder.gmailThreadsTotal(), 12);
    EXPECT_EQ(folder.gmailThreadsUnread(), 2);
    EXPECT_EQ(folder.folderType(), 2000);
    EXPECT_EQ(folder.folder_visible(), 0);

    // A label with nothing but its id leaves everything else absent.
    VLMGmailLabel bare;
    bare.id = "Label_4";
    VLMFolder empty = VLMFolderUtility::create_folder(account, bare, t);
    EXPECT_FALSE(empty.path());
    EXPECT_FALSE(empty.name());
    EXPECT_FALSE(empty.gmailOwner());
    EXPECT_FALSE(empty.folder_color());
    EXPECT_FALSE(empty.folder_bg_color());
    // Unlike the optional texts, an absent count reads as 0, so a reader cannot tell "not sent"
    // from "none" by looking at the folder.
    EXPECT_EQ(empty.gmailMessagesTotal(), 0);

    VLMGmailLabel background_only;
    // Each half of the colour is optional on its own: with the first one missing, the second must
    // still be copied and the first must stay absent.
    background_only.color = VLMGmailLabel::Color{std::nullopt, "#000000"};
    VLMFolder tinted = VLMFolderUtility::create_folder(account, background_only, t);
    EXPECT_FALSE(tinted.folder_color());
    EXPECT_EQ(tinted.folder_bg_color(), "#000000");

    // A second folder for the same label id: finding the existing one is the caller's work.
    EXPECT_NE(VLMFolderUtility::create_folder(account, bare, t), empty);
  });
}

// The name is what follows the last slash. "A/B/C" gives "C", a leading slash as in "/Top" is
// dropped with the part before it, and without a slash the whole path is the name.
TEST_F(FolderUtilityTest, TheNameIsTheLastPartOfThePath) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A/B/C", "C"}, {"Receipts", "Receipts"}, {"Trips/", ""}, {"/Top", "Top"}, {"", ""}};
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    for (const auto& [full, last] : cases) {
      VLMGmailLabel label;
      label.name = full;
      VLMFolder folder = VLMFolderUtility::create_folder(account, label, t);
      EXPECT_EQ(folder.path(), full);
      EXPECT_EQ(folder.name(), last) << full;
    }
  });
}

TEST_F(FolderUtilityTest, UpdateCountersCopiesOnlyWhatTheLabelCarries) {
  stack->perform_sync([&](Transaction& t) {
    VLMFolder folder = VLMFolder::create(t);
    folder.set_gmailMessagesTotal(10);
    folder.set_gmailMessagesUnread(5);
    folder.set_gmailThreadsTotal(8);
    folder.set_gmailThreadsUnread(4);
    VLMGmailLabel label;
    // A count of 0 that is present differs from an absent one: unread messages go from 5 to 0,
    // while the three counts the label lacks keep 10, 8 and 4. Testing the value instead of its
    // presence would leave the 5 in place.
    label.messagesUnread = 0;
    VLMFolderUtility::update_counters(folder, label);
    EXPECT_EQ(folder.gmailMessagesTotal(), 10);
    EXPECT_EQ(folder.gmailMessagesUnread(), 0);
    EXPECT_EQ(folder.gmailThreadsTotal(), 8);
    EXPECT_EQ(folder.gmailThreadsUnread(), 4);

    // The largest signed 32-bit value is 2,147,483,647, so a narrower field or cast anywhere on
    // the way would change this number.
    label.threadsTotal = 5'000'000'000LL;  // beyond 32 bits
    VLMFolderUtility::update_counters(folder, label);
    EXPECT_EQ(folder.gmailThreadsTotal(), 5'000'000'000LL);
  });
}

TEST_F(FolderUtilityTest, SystemFoldersComeInMenuOrder) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    VLMFolder inbox = Mailbox::make_folder(t, account, folder_type::inbox, "INBOX");
    VLMFolder sent = Mailbox::make_folder(t, account, folder_type::sent, "SENT");
    VLMFolder trash = Mailbox::make_folder(t, account, folder_type::trash, "TRASH");
    // These two are left out of the result: the list takes neither the Unread folder nor a user
    // label.
    Mailbox::make_folder(t, account, folder_type::unread, "UNREAD");
    Mailbox::make_folder(t, account, folder_type::generic, "Work");
    // Created as Inbox, Sent, Trash but returned as Inbox, Trash, Sent, so the order comes from
    // the menu and not from creation. System folders the account lacks are skipped without leaving
    // a null entry.
    EXPECT_EQ(VLMFolderUtility::system_folders(account), (std::vector<VLMFolder>{inbox, trash, sent}));

    // A second account in the same store with the full set of menu folders; the result must hold
    // none of the first account's folders.
    Mailbox box = Mailbox::make(t);
    EXPECT_EQ(VLMFolderUtility::system_folders(box.account),
              (std::vector<VLMFolder>{box[folder_type::inbox], box[folder_type::starred], box[folder_type::spam],
                                      box[folder_type::draft], box[folder_type::trash], box[folder_type::sent]}));
    EXPECT_TRUE(VLMFolderUtility::system_folders(VLMAccount::create(t)).empty());
  });
}

}  // namespace
