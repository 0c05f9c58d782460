// The Organize pane against google-fake: the folders it lists for the chosen account and each
// edit it sends to Gmail.
#include "Accounts/Palette/VLMGmailPalette.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/System/UserDefaults.h"
#include "Preferences/Organize/VLMGmailColorWell.h"
#include "Preferences/Organize/VLMPrefOrganizeFoldersViewController.h"
#include "Preferences/Organize/VLMPrefOrganizeTableCellView.h"
#include "Preferences/Organize/VLMPrefOrganizeViewController.h"
#include "PanesFakeTest.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Toolkit/WidgetTables/VLMTableView.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/editablelabel.h>
#include <gtkmm/image.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/spinner.h>

#include <algorithm>

using namespace nova::test;
using nlohmann::json;

namespace {

// The pane is not opened in SetUp but by each test through open_pane, so that a test can first put
// its own clock in place. The helpers read the store, the table's cells and the fake separately,
// which lets a test check that an edit reached all three.
class OrganizePaneTest : public PanesFakeTest {
 protected:
  void SetUp() override {
    PanesFakeTest::SetUp();
    // Must be set before open_pane makes the controller, so that the pane comes up on Alice's
    // folders.
    nova::UserDefaults::standard().set_string("pref_organize_account_key", alice_mail);
    // Clears the requests recorded so far, so that count_requests counts from here on.
    client().control("DELETE", "/_fake/requests");
  }
  void TearDown() override {
    nova::UserDefaults::standard().remove("pref_organize_account_key");
    organize.reset();
    PanesFakeTest::TearDown();
  }

  void open_pane() {
    organize = std::make_shared<VLMPrefOrganizeViewController>();
    show(organize);
    ASSERT_TRUE(wait_until([&] { return table().table_view().number_of_rows() > 3; }));
  }
  // Needs open_pane to have run: until then organize is null.
  VLMPrefOrganizeFoldersViewController& table() { return organize->folder_controller(); }

  // Each listed row's (name, label id, type) in row order.
  struct Row {
    std::string name, label_id;
    int type;
  };
  // Reads the store afresh on each call, in the order of the table's objects. A missing path or
  // label id becomes an empty string.
  std::vector<Row> rows() {
    std::vector<Row> found;
    for (const auto& object : table().objects()) {
      const auto id = std::any_cast<nova::data::ObjectId>(object);
      found.push_back(stack().perform_read([&](nova::data::Transaction& t) {
        VLMFolder f = VLMFolder::cast(t.object(id));
        return Row{f.path().value_or(""), f.gmailLabelId().value_or(""), f.folderType()};
      }));
    }
    return found;
  }
  // The index holds only for the rows at this moment. Tests look a name up again after an edit, as
  // a reload can move or remove rows.
  std::optional<std::size_t> row_named(const std::string& name) {
    const auto all = rows();
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i].name == name) return i;
    }
    return std::nullopt;
  }
  // The cell showing the folder of that path, once on screen (its row selected, which scrolls it
  // into view).
  VLMPrefOrganizeTableCellView* cell_named(const std::string& name) {
    // Changes the selection as a side effect. With no such row the wait below runs out and the
    // result is null.
    if (auto row = row_named(name)) table().table_view().select_row(*row);
    VLMPrefOrganizeTableCellView* shown = nullptr;
    wait_until([&] {
      std::vector<VLMPrefOrganizeTableCellView*> cells;
      collect(table().table_view(), cells);
      for (auto* cell : cells) {
        // Cells that are not mapped are skipped, so only one really on screen is returned.
        if (cell->get_mapped() && cell->display_name() == name) shown = cell;
      }
      return shown != nullptr;
    });
    return shown;
  }
  VLMFolderRef folder_ref(const std::string& label_id) {
    return with_folder(alice, label_id, [](const VLMFolder& f) { return VLMFolderRef(f); });
  }
  // The fake's label (labels.get), or null when it has none of that id.
  json fake_label(const std::string& id) {
    // Any status but 200 gives a null json, which is how the removal test sees that a label is
    // gone.
    const Reply reply = client().get(gmail + "/labels/" + id, token());
    return reply.status == 200 ? reply.json : json();
  }
  // Holds one name at most, and is empty without a selection. Comparing names rather than row
  // numbers keeps the tests independent of where a new label is sorted in.
  std::vector<std::string> selected_paths() {
    auto row = table().table_view().selected_row();
    if (!row) return {};
    return {rows().at(*row).name};
  }

  std::shared_ptr<VLMPrefOrganizeViewController> organize;
};

TEST_F(OrganizePaneTest, ListsTheFoldersButTheInboxSystemFoldersFirstThenLabelsByPath) {
  open_pane();
  const auto listed = rows();
  std::vector<std::string> labels;
  bool labels_started = false;
  for (const auto& row : listed) {
    EXPECT_NE(row.type, static_cast<int>(folder_type::inbox)) << row.name;
    // The flag flips at the first row of type 2000, and any other type after that fails, so the
    // user labels must form one block at the end.
    if (row.type == 2000) {
      labels_started = true;
      labels.push_back(row.name);
    } else {
      EXPECT_FALSE(labels_started) << row.label_id << " after a user label";
    }
  }
  // The user labels by path (CHAT, a label Gmail lists as a system one, is stored as a user label).
  EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end()));
  // An empty list would also count as sorted, so some known labels are looked for by name.
  for (const char* name : {"Receipts", "Work", "Work/Clients"}) {
    EXPECT_NE(std::find(labels.begin(), labels.end(), name), labels.end()) << name;
  }

  VLMPrefOrganizeTableCellView* sent = cell_named("Sent");
  ASSERT_NE(sent, nullptr);
  // A system folder's row has a dimmed, fixed name and an image; a user label's has an editable
  // name and the colour well instead.
  EXPECT_FALSE(sent->name_field->get_editable());
  EXPECT_TRUE(sent->name_field->has_css_class("dim-label"));
  EXPECT_TRUE(sent->folder_image->get_visible());
  EXPECT_FALSE(sent->folder_color_wheel->get_visible());
  VLMPrefOrganizeTableCellView* work = cell_named("Work");
  ASSERT_NE(work, nullptr);
  EXPECT_TRUE(work->name_field->get_editable());
  EXPECT_FALSE(work->folder_image->get_visible());
  EXPECT_TRUE(work->folder_color_wheel->get_visible());
  EXPECT_TRUE(save_png_when_drawn(*window, artifact("organize.png"), 0.05));

  // Only a user label's row has the colour menu.
  EXPECT_FALSE(table().menu_for_row(*row_named("Sent"), {}));
  EXPECT_TRUE(table().menu_for_row(*row_named("Work"), {}));
}

TEST_F(OrganizePaneTest, NewLabelsTakeTheFirstFreeNameAndAreSelected) {
  open_pane();
  EXPECT_FALSE(organize->btn_org_del->get_sensitive());
  click(*organize->btn_org_add);
  ASSERT_TRUE(wait_until([&] { return selected_paths() == std::vector<std::string>{"new label"}; }));
  EXPECT_TRUE(organize->btn_org_del->get_sensitive());
  click(*organize->btn_org_add);
  // "new label" is taken by now, so the second one gets the suffix.
  ASSERT_TRUE(wait_until([&] { return selected_paths() == std::vector<std::string>{"new label_1"}; }));
  // Exactly two creates for two labels: the free name was found without first sending a taken one.
  EXPECT_EQ(count_requests("gmail.users.labels.create"), 2);
}

TEST_F(OrganizePaneTest, ARenameSendsTheNameOnlyAndBlanksAroundTheSameNameSendNothing) {
  open_pane();
  const json before = fake_label("Label_1");  // "Work", with a colour
  ASSERT_TRUE(before.contains("color"));
  VLMPrefOrganizeTableCellView* work = cell_named("Work");
  ASSERT_NE(work, nullptr);
  // Without its blanks this is the name the label already has, so ending the edit must send
  // nothing.
  work->name_field->set_text("  Work ");
  work->end_editing();  // nothing to send
  work->name_field->set_text("Job");
  work->end_editing();
  ASSERT_TRUE(wait_until([&] { return row_named("Job").has_value(); }));
  // Covers both edits: had the blanks been sent as a rename, the count would be 2.
  EXPECT_EQ(count_requests("gmail.users.labels.patch"), 1);
  const json after = fake_label("Label_1");
  EXPECT_EQ(after["name"], "Job");
  EXPECT_EQ(after["id"], before["id"]);
  EXPECT_EQ(after["color"], before["color"]) << "the colour is kept";
  EXPECT_TRUE(wait_until([&] { return !organize->btn_org_progress->get_visible(); }));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(OrganizePaneTest, AColourIsSentAsTheTextColourOnWhite) {
  open_pane();
  // The palette is shared by the whole process and may have been loaded already.
  if (!VLMGmailPalette::shared().my_gmail_label_colors) VLMGmailPalette::shared().load_colors();
  const auto& entry = VLMGmailPalette::shared().my_gmail_label_colors->at(3);
  const std::string receipts = rows().at(*row_named("Receipts")).label_id;
  organize->change_folder_color(folder_ref(receipts), entry);
  ASSERT_TRUE(wait_until([&] { return fake_label(receipts).contains("color"); }));
  EXPECT_EQ(fake_label(receipts)["color"], (json{{"textColor", entry->hex}, {"backgroundColor", "#ffffff"}}));
  // The fake has the colour first; the store is waited for separately.
  EXPECT_TRUE(wait_until([&] {
    return with_folder(alice, receipts, [](const VLMFolder& f) { return f.folder_color().value_or(""); }) == entry->hex;
  }));
  // The well of a label's row offers the same palette.
  VLMPrefOrganizeTableCellView* clients = cell_named("Work/Clients");
  ASSERT_NE(clients, nullptr);
  const auto& other = VLMGmailPalette::shared().my_gmail_label_colors->at(5);
  // The menu is checked right after this press, and the choice is then passed to the handler
  // directly instead of clicking an entry.
  clients->folder_color_wheel->mouse_down();
  ASSERT_NE(clients->folder_color_wheel->menu(), nullptr);
  clients->folder_color_wheel->color_chosen(
      Glib::VariantBase(g_variant_new(VLMGmailPalette::menu_parameter_type, nullptr, other->hex.c_str())));
  // While the label has no colour, value() gives a null json, which never equals the hex text, so
  // the wait goes on.
  ASSERT_TRUE(wait_until([&] { return fake_label("Label_2").value("color", json())["textColor"] == other->hex; }));
  clients->folder_color_wheel->menu()->popdown();

  // A system folder takes no colour.
  organize->change_folder_color(folder_ref("SENT"), entry);
  // Nothing visible follows a refused colour, so a refresh serves as a marker: once its list
  // request is in, the patches are counted. The two expected are those of Receipts and
  // Work/Clients.
  organize->refresh_folders();
  ASSERT_TRUE(wait_until([&] { return count_requests("gmail.users.labels.list") >= 2; }));
  EXPECT_EQ(count_requests("gmail.users.labels.patch"), 2);
}

TEST_F(OrganizePaneTest, RemovingSendsTheDeleteAtOnceAndTheRowGoes) {
  open_pane();
  table().table_view().select_row(*row_named("Receipts"));
  ASSERT_TRUE(organize->btn_org_del->get_sensitive());
  click(*organize->btn_org_del);
  ASSERT_TRUE(wait_until([&] { return !row_named("Receipts"); }));
  EXPECT_EQ(count_requests("gmail.users.labels.delete"), 1);
  // The label is gone from the fake too, not just from the table.
  EXPECT_TRUE(fake_label("Label_3").is_null());
}

TEST_F(OrganizePaneTest, ARefusalIsShownAndTheSpinnerHidesASecondLater) {
  // Installed before the pane opens, so that the spinner's second passes only when the test
  // advances the clock.
  auto clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock scoped(clock);
  open_pane();
  // Set after the pane has opened, so that its loading cannot use up the single fault. The delete
  // that follows gets the 400.
  client().control("POST", "/_fake/faults", {{"path", "/gmail/v1/users/me/labels/*"}, {"status", 400}, {"count", 1}});
  table().table_view().select_row(*row_named("Receipts"));
  click(*organize->btn_org_del);
  ASSERT_TRUE(wait_until([&] { return organize->btn_org_progress->get_visible(); }));
  ASSERT_TRUE(wait_until([&] { return alerts.size() == 1; }));
  // Real time passes here but the manual clock stands still, so the spinner must stay.
  spin_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(organize->btn_org_progress->get_visible()) << "still spinning until a second has passed";
  clock->advance(std::chrono::seconds(1));
  EXPECT_TRUE(wait_until([&] { return !organize->btn_org_progress->get_visible(); }));
  EXPECT_TRUE(row_named("Receipts").has_value()) << "the store keeps the label";
}

TEST_F(OrganizePaneTest, TheBoxTogglesTheSidebarVisibilityAndRefreshListsNewLabels) {
  open_pane();
  VLMPrefOrganizeTableCellView* receipts = cell_named("Receipts");
  ASSERT_NE(receipts, nullptr);
  // The label id is kept because it outlasts a reload of the table, unlike a row index.
  const std::string id = rows().at(*row_named("Receipts")).label_id;
  const auto visible = [&] { return with_folder(alice, id, [](const VLMFolder& f) { return f.folder_visible(); }); };
  const std::int16_t first = visible();
  receipts->show_btn->set_active(!receipts->show_btn->get_active());
  // Expects the opposite of the first value: 1 becomes 0 here and 1 again after the second toggle,
  // while 0 becomes 1 and then 0.
  ASSERT_TRUE(wait_until([&] { return visible() == (first == 1 ? 0 : 1); }));
  // The stored change can reload the table, so the cell is looked up again rather than reusing the
  // old pointer.
  receipts = cell_named("Receipts");
  receipts->show_btn->set_active(!receipts->show_btn->get_active());
  ASSERT_TRUE(wait_until([&] { return visible() == (first == 1 ? 1 : 0) ; }));

  // Created on the fake directly, past the pane, so the row can appear only after the refresh.
  ok("POST", gmail + "/labels", {{"name", "Travel"}});
  EXPECT_FALSE(row_named("Travel"));
  click(*organize->btn_org_refresh);
  EXPECT_TRUE(wait_until([&] { return row_named("Travel").has_value(); }));
  EXPECT_TRUE(alerts.empty());
}

}  // namespace
