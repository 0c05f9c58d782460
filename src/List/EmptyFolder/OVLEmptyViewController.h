// The bar the message list shows at the top of the Trash and Spam folders: the folder's name on
// the left and a bordered "Empty" button on the right, which asks the delegate to empty the
// folder. The owner sets last_folder and calls update_empty_label whenever the shown folder
// changes, and places the root layer. Main thread only.
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "Toolkit/Layer/OVLButtonView.h"
#include "Toolkit/Layer/OVLLabelView.h"
#include "Toolkit/Layer/OVLViewController.h"

#include <memory>

namespace nova::data {
class Stack;
}

class OVLEmptyViewControllerProtocol {
 public:
  virtual ~OVLEmptyViewControllerProtocol() = default;
  // The user asked to empty the folder.
  virtual void empty_folder(const VLMFolderRef& folder) = 0;
};

class OVLEmptyViewController : public OVLViewController {
 public:
  // `stack` null: the default data stack, looked up when the folder is read.
  explicit OVLEmptyViewController(std::shared_ptr<nova::data::Stack> stack = nullptr);

  std::weak_ptr<OVLEmptyViewControllerProtocol> empty_delegatex;
  // The folder the bar stands for; none until the owner sets it.
  VLMFolderRef last_folder;
  std::shared_ptr<OVLLabelView> empty_label = OVLView::make<OVLLabelView>();
  std::shared_ptr<OVLButtonView> empty_btn = OVLView::make<OVLButtonView>();

  // The button's size and its distance from the right edge; the label's left inset and its gap
  // before the button; the label's height.
  static constexpr double button_width = 100;
  static constexpr double button_height = 20;
  static constexpr double button_right = 20;
  static constexpr double label_left = 25;
  static constexpr double label_gap = 20;
  static constexpr double label_height = 20;

  // The label names last_folder: "Trash" for the trash, "Spam" for spam; any other folder (or
  // one that is gone) leaves the text as it is; nothing without last_folder.
  virtual void update_empty_label();
  void view_did_load(const std::shared_ptr<OVLViewControllerView>& view) override;
  // The button's click: the delegate, when it still lives, is asked to empty last_folder, when
  // one is set.
  void empty_clicked();

 private:
  std::shared_ptr<nova::data::Stack> stack_;
};
