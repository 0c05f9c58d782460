// A small controller of one subtree of layers (banners, placeholders, accordion elements): it
// makes its root layer on first use, hands it to view_did_load before keeping it, and hears of
// the root layer's appearance changes. Whoever shows the controller adds its view to a tree.
// Make controllers with std::make_shared: the root layer refers back to its controller weakly
// and forwards nothing once the controller is gone. Main thread only.
#pragma once

#include <memory>
#include <vector>

class OVLViewControllerView;

class OVLViewController : public std::enable_shared_from_this<OVLViewController> {
 public:
  OVLViewController();
  virtual ~OVLViewController();
  OVLViewController(const OVLViewController&) = delete;
  OVLViewController& operator=(const OVLViewController&) = delete;

  // Child controllers kept by subclasses.
  std::vector<std::shared_ptr<OVLViewController>> controllers;

  // The root layer, made on first use; always the same one after that.
  virtual const std::shared_ptr<OVLViewControllerView>& view();
  // True once the root layer exists.
  bool is_view_loaded() const { return view_ != nullptr; }

  // Runs once, with the new root layer, before the controller keeps it.
  virtual void view_did_load(const std::shared_ptr<OVLViewControllerView>& view);
  // The root layer's dark-mode flag was refreshed.
  virtual void dark_mode_changed(bool dark_mode);

 private:
  std::shared_ptr<OVLViewControllerView> view_;
};
