// The Trash and Spam bar over a store, in a hosted tree without a display: its click, its label
// and the places of its label and button at two widths.
#include "List/EmptyFolder/OVLEmptyViewController.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/StoreFixture.h"
#include "Toolkit/Layer/OVLHostView.h"
#include "Toolkit/Layer/OVLViewControllerView.h"
#include "support/FakeLayerHost.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Layer/Transaction.h"

#include <gtest/gtest.h>

#include <pango/pango.h>

#include <vector>

using nova::layer::Rect;
using nova::layer::Rgba;

namespace {

// Notes the folders it was asked to empty in a list that outlives it.
class EmptyRequests : public OVLEmptyViewControllerProtocol {
 public:
  explicit EmptyRequests(std::vector<nova::data::ObjectId>& asked) : asked(asked) {}
  void empty_folder(const VLMFolderRef& folder) override { asked.push_back(folder.id()); }
  std::vector<nova::data::ObjectId>& asked;
};

class EmptyFolderBar : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    rig_root->set_host(host);
    rig_root->set_frame({0, 0, 1000, 300});
    hosted->set_frame({0, 0, 1000, 300});
    hosted->nsview = host;
    hosted->set_nsview_recursively(host);
    rig_root->add_sublayer(hosted);
    bar = std::make_shared<OVLEmptyViewController>(stack);
    bar->empty_delegatex = requests;
  }
  void TearDown() override { nova::drain_main_queue(); }

  VLMFolderRef folder(folder_type type) {
    return stack->perform_sync([&](nova::data::Transaction& t) {
      VLMFolder made = VLMFolder::create(t);
      made.set_folderType(static_cast<std::int16_t>(type));
      return VLMFolderRef(made);
    });
  }
  // The bar placed at that width and laid out.
  void place(double width) {
    bar->view()->set_frame({0, 10, width, 40});
    if (!bar->view()->superlayer()) hosted->add_sub_view(bar->view());
    nova::layer::Transaction::flush();
    nova::drain_main_queue();
  }
  std::string label_text() const { return bar->empty_label->text().value_or(""); }

  std::shared_ptr<nova::test::FakeLayerHost> host = std::make_shared<nova::test::FakeLayerHost>();
  std::shared_ptr<nova::layer::Layer> rig_root = nova::layer::Layer::create();
  std::shared_ptr<OVLHostView> hosted = OVLView::make<OVLHostView>();
  std::shared_ptr<OVLEmptyViewController> bar;  // reads the fixture's store
  std::vector<nova::data::ObjectId> asked;
  std::shared_ptr<EmptyRequests> requests = std::make_shared<EmptyRequests>(asked);
};

TEST_F(EmptyFolderBar, AClickAsksToEmptyTheFolderOnlyWithAFolderAndALivingDelegate) {
  place(380);
  auto& button = *bar->empty_btn;
  button.click_block(button);  // no folder yet
  EXPECT_TRUE(asked.empty());

  const VLMFolderRef trash = folder(folder_type::trash);
  bar->last_folder = trash;
  button.click_block(button);
  EXPECT_EQ(asked, std::vector<nova::data::ObjectId>{trash.id()});

  requests.reset();  // the delegate went away
  button.click_block(button);
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(EmptyFolderBar, TheLabelNamesTrashOrSpamAndKeepsItsTextForAnyOtherFolder) {
  place(380);
  EXPECT_EQ(label_text(), "Trash");
  bar->update_empty_label();  // no folder: nothing
  EXPECT_EQ(label_text(), "Trash");
  const struct {
    folder_type type;
    const char* text;
  } steps[] = {
      {folder_type::inbox, "Trash"},
      {folder_type::spam, "Spam"},
      {folder_type::inbox, "Spam"},
      {folder_type::generic, "Spam"},
      {folder_type::trash, "Trash"},
  };
  for (const auto& step : steps) {
    bar->last_folder = folder(step.type);
    bar->update_empty_label();
    EXPECT_EQ(label_text(), step.text) << static_cast<int>(step.type);
  }
}

TEST_F(EmptyFolderBar, TheBarIsGreyWithAWhiteBorderedEmptyButtonAndWhiteRegularFourteenPointText) {
  place(380);
  const auto& root = *bar->view();
  EXPECT_EQ(root.background_color(), (Rgba{0.5, 0.5, 0.5, 1}));
  auto& button = *bar->empty_btn;
  EXPECT_EQ(button.name(), "empty_btn");
  EXPECT_EQ(button.corner_radius(), 8);
  EXPECT_EQ(button.border_width(), 1);
  EXPECT_EQ(button.border_color(), Rgba::white());
  EXPECT_EQ(button.label()->text(), "Empty");
  EXPECT_EQ(button.label()->text_layer->foreground_color(), Rgba::white());
  const auto& label = *bar->empty_label;
  EXPECT_EQ(label.name(), "empty_label");
  EXPECT_EQ(label.text_layer->foreground_color(), Rgba::white());
  PangoFontDescription* font = pango_font_description_from_string(label.text_layer->font().c_str());
  EXPECT_EQ(pango_font_description_get_size(font), 14 * PANGO_SCALE);
  pango_font_description_free(font);
  EXPECT_EQ(button.nsview.lock(), host);
  EXPECT_EQ(label.nsview.lock(), host);
}

TEST_F(EmptyFolderBar, AtAnyWidthTheButtonStays100By20At20FromTheRightAndTheLabelFillsTheRest) {
  for (double width : {380.0, 900.0}) {
    place(width);
    EXPECT_EQ(bar->empty_btn->frame(), (Rect{width - 20 - 100, 10, 100, 20})) << width;
    EXPECT_EQ(bar->empty_label->frame(), (Rect{25, 10, width - 20 - 100 - 20 - 25, 20})) << width;
  }
}

}  // namespace
