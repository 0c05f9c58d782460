// The folders sidebar, the left pane of the main window: one accordion whose elements are the
// enabled accounts that are not aliases (the unified account included), in the user's `order`,
// each with its folder table (OVLAccountFoldersWrapperController). The selected account's
// element is the open one.
//
// The view's load installs the accordion and starts listening to "pref_ordigno" (the accounts
// pane added, changed or reordered accounts); start (once, after the main window's load) makes
// the account monitor and builds the elements. The sidebar rebuilds when an account comes or goes
// (once per change of the account list), when the monitor refetches and on "pref_ordigno" (on the
// main queue when it arrives elsewhere); a rename or a new picture alone waits for the next
// rebuild. It reads the store and never writes it.
//
// The executable installs it as the sidebar pane: VLMFolderViewController::make(). Main thread
// only.
#pragma once

#include "List/Sidebar/OVLAccountFoldersWrapperController.h"
#include "List/Sidebar/VLMSidebarServices.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Toolkit/Layer/OVLAccordionView.h"
#include "Toolkit/Layer/OVLNSViewController.h"

#include <memory>
#include <vector>

namespace Gio {
class SimpleActionGroup;
}
namespace Glib {
class VariantBase;
}

class VLMFolderViewController : public OVLNSViewController,
                                public OVLAccordionViewProtocol,
                                public nova::data::ListMonitorObserver {
 public:
  // The sidebar pane as the main window installs it.
  static std::shared_ptr<VLMFolderViewController> make(VLMSidebarServices services = {});
  explicit VLMFolderViewController(VLMSidebarServices services = {});
  ~VLMFolderViewController() override;

  // Set while a change of the account list inserts or deletes an account.
  bool needs_refresh = false;

  // Made on first use.
  const std::shared_ptr<OVLAccordionView>& accordion_view();
  // The enabled accounts that are not aliases, by `order`; made on first use (null without a
  // store).
  const std::shared_ptr<nova::data::ListMonitor>& monitor();
  // The menu actions of the elements' rows ("sidebar.resync_folder"), installed on the view.
  const std::shared_ptr<Gio::SimpleActionGroup>& menu_actions();

  // The accordion joins the host layer (which must exist) and "pref_ordigno" is observed.
  virtual void install_accordion();
  // Observes the account monitor, becomes the accordion's delegate and builds the elements.
  void start() override;
  // In one transaction without implicit animations: the elements built again, the accordion
  // scrolled to its top, its content size updated.
  virtual void reload_accordion();
  // The host layer's background: none when dark, a light grey (brightness 0.98) when light.
  virtual void apply_background();
  void apply_appearance() override { apply_background(); }
  // The "pref_ordigno" notification: a reload now on the main thread, else queued there.
  void ordigno();

  // ---- As the accordion's delegate ----
  // A new element for every listed account, in list order.
  std::vector<std::shared_ptr<OVLAccordionElementProtocol>> accordion_elements() override;
  // The element whose account's mail is the selected account's (two missing mails match).
  bool accordion_should_expand(OVLAccordionElementProtocol& element) override;

  // ---- As the account monitor's observer ----
  void list_will_change(nova::data::ListMonitor&) override { needs_refresh = false; }
  void did_insert_object(nova::data::ListMonitor&, nova::data::ObjectId, std::size_t) override { needs_refresh = true; }
  void did_delete_object(nova::data::ListMonitor&, nova::data::ObjectId, std::size_t) override { needs_refresh = true; }
  void list_did_change(nova::data::ListMonitor&) override;
  void list_did_refetch(nova::data::ListMonitor&) override { reload_accordion(); }

 protected:
  // The base's loading, then install_accordion.
  void view_did_load() override;

 private:
  // The "Resync Folder" item's action: the element that lists the folder refreshes it.
  void resync_from_menu(const Glib::VariantBase& target);

  VLMSidebarServices services_;
  std::shared_ptr<OVLAccordionView> accordion_view_;
  std::shared_ptr<nova::data::ListMonitor> monitor_;
  std::shared_ptr<Gio::SimpleActionGroup> menu_actions_;
  nova::ObserverToken ordigno_observation_;
};
