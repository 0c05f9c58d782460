/*
 * Builds folder rows from folders saved in a test store and checks their texts, frames, fonts and
 * icon colours. Each look is read from the store and given to a row on a shared root layer; the
 * row is then laid out and the main queue drained before anything is compared. Text colours are
 * read from the text layers, while icon colours are taken from the pixels of the finished picture.
 * The colours come from the shared colour manager, which follows a fake colour scheme that the
 * fixture can switch to dark. A last test decodes the icon files themselves.
 */
#include "Accounts/Palette/VLMGmailPalette.h"
#include "Core/Caches/VLMFontManager.h"
#include "List/Sidebar/OVLFolderTableCellView.h"
#include "List/Sidebar/VLMFolderLook.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Layer/Image.h"
#include "Platform/Layer/Transaction.h"
#include "Platform/UI/Resources.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "List/Sidebar/StoredFolderLook.h"
#include "Store/StoreFixture.h"
#include "Core/Caches/VLMImage.h"
#include "Toolkit/Appearance/VLMColorManager.h"
#include "Toolkit/Appearance/VLMDarkMode.h"
#include "support/FakeColorScheme.h"
#include "support/FakeLayerHost.h"

#include <gtest/gtest.h>

#include <cmath>

using nova::test::FakeColorScheme;

namespace {

// A colour that the palette knows, as the label test asserts first. The same test uses "#123456"
// as one that it does not know.
constexpr const char* red_label = "#fb4c2f";

// The colour of the most opaque pixel of a layer's picture (0 to 255 each), or -1s without one.
struct Pixel {
  int red = -1;
  int green = -1;
  int blue = -1;
};
// Walks the picture four bytes at a time, with alpha as the fourth. Soft edges and empty areas
// have a low alpha, so the most opaque pixel is the best place to read the icon's tint. The
// comparison is strict, so the first of equal pixels wins.
Pixel strongest_pixel(const nova::layer::Layer& layer) {
  const auto& image = layer.contents();
  if (!image) return {};
  const auto& p = image->pixels();
  std::size_t best = 0;
  for (std::size_t i = 0; i < p.size(); i += 4) {
    if (p[i + 3] > p[best + 3]) best = i;
  }
  return {p[best], p[best + 1], p[best + 2]};
}
// Scales the colour from 0 to 1 up to 0 to 255 and allows a difference of 2 per channel for
// rounding. A channel of 0.2 becomes 51, so 49 to 53 pass.
void expect_colour(const Pixel& pixel, const nova::Color& colour, const char* what) {
  EXPECT_NEAR(pixel.red, std::lround(colour.red * 255), 2) << what;
  EXPECT_NEAR(pixel.green, std::lround(colour.green * 255), 2) << what;
  EXPECT_NEAR(pixel.blue, std::lround(colour.blue * 255), 2) << what;
}
// Layers and the colour manager use different colour types; this brings a layer's colour into the
// manager's type so the two can be compared.
nova::Color colour_of(const nova::layer::Rgba& rgba) { return nova::Color::rgba(rgba.red, rgba.green, rgba.blue, rgba.alpha); }

class FolderRowTest : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    // The fake scheme must be the source before dark mode starts, and the colour manager connects
    // after that. The fixture keeps its own pointer to the scheme's state, through which a test
    // can switch it later.
    VLMDarkMode::shared().set_source(std::make_unique<FakeColorScheme>(scheme));
    VLMDarkMode::shared().start();
    VLMColorManager::shared().connect(VLMDarkMode::shared());
    root->set_host(host);
    root->set_frame({0, 0, 300, 200});
  }
  void TearDown() override {
    // Dark mode and the colour manager are shared by all tests of the process, so the scheme goes
    // back to light, and the queue is drained so that no posted work is left for the next test.
    FakeColorScheme::change(*scheme, false);
    nova::drain_main_queue();
  }

  // A folder of the given type (a user label with a colour when given), seen as the row sees it.
  VLMFolderLook look(folder_type type, std::int64_t threads, std::optional<std::string> color = std::nullopt,
                     std::string path = "Projects") {
    return nova::test::stored_folder_look(*stack, type, threads, std::move(color), std::move(path));
  }
  // A row 300 × 40 showing the look, laid out.
  std::shared_ptr<OVLFolderTableCellView> row_showing(const VLMFolderLook& shown) {
    auto row = OVLView::make<OVLFolderTableCellView>();
    row->set_frame({0, 0, 300, 40});
    root->add_sublayer(row);
    row->nsview = host;
    // The row is set up before it gets its object, and the content is loaded from that object
    // last. The flush and the drain then finish layout and posted work, so callers can read frames
    // and pixels straight away.
    row->setup_row();
    row->set_object(shown);
    row->reload_content();
    nova::layer::Transaction::flush();
    nova::drain_main_queue();
    return row;
  }

  std::shared_ptr<FakeColorScheme::State> scheme = std::make_shared<FakeColorScheme::State>();
  std::shared_ptr<nova::test::FakeLayerHost> host = std::make_shared<nova::test::FakeLayerHost>();
  std::shared_ptr<nova::layer::Layer> root = nova::layer::Layer::create();
  // A reference to the live manager, so a colour read after a scheme switch is the new one. A test
  // that needs the old value must copy it first.
  const VLMColorManager& colors = VLMColorManager::shared();
};

TEST_F(FolderRowTest, TheCounterShowsOnlyATotalAboveZeroRightAligned) {
  auto empty = row_showing(look(folder_type::inbox, 0));
  EXPECT_EQ(empty->folder_label->text_layer->text(), "Inbox");
  EXPECT_EQ(empty->folder_counter->text_layer->text(), "");
  // A total below zero is treated like zero: the counter stays empty and does not show "-3".
  auto negative = row_showing(look(folder_type::inbox, -3));
  EXPECT_EQ(negative->folder_counter->text_layer->text(), "");
  auto full = row_showing(look(folder_type::inbox, 1234));
  EXPECT_EQ(full->folder_counter->text_layer->text(), "1234");
  EXPECT_EQ(full->folder_counter->text_layer->alignment(), nova::layer::TextAlignment::right);
  EXPECT_EQ(full->folder_counter->name(), "folder_counter");
  EXPECT_EQ(full->folder_label->name(), "folder_label");
  EXPECT_EQ(full->img_view->name(), "folder_img_view");
}

TEST_F(FolderRowTest, InA300PointRowTheIconCounterAndLabelTakeTheirPlaces) {
  auto row = row_showing(look(folder_type::inbox, 7));
  // The icon is centred in the 40 point height: (40 − 20) / 2 = 10. The label runs from 50 to 235
  // and the counter from 240 to 290, leaving 5 points between them and 10 at the right edge.
  EXPECT_EQ(row->img_view->frame(), (nova::layer::Rect{18, 10, 20, 20}));
  EXPECT_EQ(row->folder_counter->frame(), (nova::layer::Rect{240, 5, 50, 24}));
  EXPECT_EQ(row->folder_label->frame(), (nova::layer::Rect{50, 4, 185, 24}));
  ASSERT_TRUE(row->img_view->contents()) << "the inbox icon is among the resources";
  EXPECT_EQ(row->img_view->contents()->size(), (nova::layer::Size{20, 20}));
}

TEST_F(FolderRowTest, SelectionSwitchesTheWeightAndBothTextColours) {
  auto row = row_showing(look(folder_type::sent, 3));
  auto& fonts = VLMFontManager::shared();
  const std::string regular = fonts.get_font("SFUIDisplay-Regular", 15).description();
  const std::string medium = fonts.get_font("SFUIDisplay-Medium", 15).description();
  // If both weights resolved to one font, the checks below could not tell a selected row from an
  // unselected one.
  ASSERT_NE(regular, medium);
  struct Case {
    bool selected;
    std::string font;
    nova::Color text;
  };
  // The same row is selected first and then released, so the second case also shows that the look
  // goes back.
  for (const Case& c : {Case{true, medium, colors.subject}, Case{false, regular, colors.subjectUnselected}}) {
    row->set_selected(c.selected);
    EXPECT_EQ(row->selected, c.selected);
    EXPECT_EQ(row->folder_label->text_layer->font(), c.font) << c.selected;
    EXPECT_EQ(colour_of(row->folder_label->text_layer->foreground_color()), c.text) << c.selected;
    EXPECT_EQ(colour_of(row->folder_counter->text_layer->foreground_color()), c.text) << c.selected;
    EXPECT_TRUE(row->folder_label->custom_color);
    expect_colour(strongest_pixel(*row->img_view), c.text, "a system folder's icon takes the text colour");
  }
}

TEST_F(FolderRowTest, ALabelWithAPaletteColourKeepsItsIconColour) {
  const VLMFolderLook shown = look(folder_type::generic, 2, red_label, "Clients/Acme");
  ASSERT_TRUE(shown.palette_color);
  auto row = row_showing(shown);
  EXPECT_EQ(row->folder_label->text_layer->text(), "Clients/Acme");
  // Selection changes a system folder's icon, but here both states must give the palette's colour.
  for (bool selected : {true, false}) {
    row->set_selected(selected);
    expect_colour(strongest_pixel(*row->img_view), shown.palette_color->color(), "label colour");
  }
  // A colour outside the palette tints like a system folder.
  auto plain = row_showing(look(folder_type::generic, 2, "#123456"));
  // The row has not been selected, so its icon takes the unselected text colour.
  expect_colour(strongest_pixel(*plain->img_view), colors.subjectUnselected, "no palette entry");
}

TEST_F(FolderRowTest, ADarkSwitchReappliesTheLookWithTheNewPalette) {
  auto row = row_showing(look(folder_type::trash, 5));
  row->set_selected(true);
  // Copied on purpose, since the manager's own field changes with the scheme below.
  const nova::Color light_subject = colors.subject;

  FakeColorScheme::change(*scheme, true);
  host->dark = true;
  // The manager already has the dark palette here, before the row is refreshed. The row takes on
  // the new colours in the step that follows.
  EXPECT_EQ(colors.subject, nova::Color::grey(0.7));
  row->refresh_dark_mode();
  EXPECT_TRUE(row->dark_mode);
  EXPECT_EQ(colour_of(row->folder_label->text_layer->foreground_color()), colors.subject);
  EXPECT_NE(colors.subject, light_subject);
  expect_colour(strongest_pixel(*row->img_view), colors.subject, "icon in the dark palette");
  EXPECT_EQ(row->folder_counter->text_layer->text(), "5");
}

TEST_F(FolderRowTest, AnotherObjectLeavesTheRowAsItWas) {
  auto row = row_showing(look(folder_type::inbox, 9));
  row->set_object(std::string("not a folder"));
  row->reload_content();
  // With a string as its object the row has no folder to show, so even selecting it leaves the old
  // count and the unselected colour in place.
  row->set_selected(true);
  EXPECT_EQ(row->folder_counter->text_layer->text(), "9");
  EXPECT_EQ(colour_of(row->folder_label->text_layer->foreground_color()), colors.subjectUnselected);
}

TEST(FolderIcons, EveryFolderTypeHasItsIcon) {
  for (const char* name : {"f_inbox", "f_starred", "f_sent", "f_drafts", "f_spam", "f_trash", "f_unread", "f_important",
                           "f_personal", "f_updates", "f_social", "f_promotions", "f_forum", "f_allmail", "folder"}) {
    auto bytes = nova::ui::image_data_named(name);
    ASSERT_TRUE(bytes) << name;
    auto image = VLMImage::decode(*bytes);
    ASSERT_TRUE(image) << name;
    // The icon files are 40 pixels wide and high, twice the 20 points of the row's icon view.
    EXPECT_EQ(image->width, 40) << name;
    EXPECT_EQ(image->height, 40) << name;
  }
}

}  // namespace
