/*
 * Joins the thread list to the main window's pane interface and gives its rows a context menu.
 * make() sets only the menu source in the services and hands them to the list controller; the
 * dispatched methods then forward each protocol call to the controller's own member, with the
 * class name spelled out because both bases use the same names.
 */
#include "List/MessageList/VLMMessageListPane.h"

#include "Shell/Menus/VLMAppMenu.h"
#include "Platform/Data/Stack.h"

#include <utility>
#include <vector>

namespace {

// The rows' context menu, as the application menu builds it from the rows' sort objects.
class VLMAppRowsMenuSource : public VLMMessageListMenuSource {
 public:
  std::shared_ptr<Gio::MenuModel> threads_of_thread_sorts(const std::vector<VLMShadowRef<VLMThreadSort>>& rows) override {
    auto stack = nova::data::Stack::default_stack();
    if (!stack) return nullptr;
    // The rows are resolved in the same transaction the menu is built under. A row that no longer
    // resolves is skipped, and if none is left the result is null, not an empty menu.
    return stack->perform_read([&](nova::data::Transaction& t) -> std::shared_ptr<Gio::MenuModel> {
      std::vector<VLMThreadSort> sorts;
      for (const auto& row : rows) {
        if (VLMThreadSort sort = row.in(t)) sorts.push_back(sort);
      }
      if (sorts.empty()) return nullptr;
      return vlm_thread_rows_menu(sorts);
    });
  }
};

}  // namespace

std::shared_ptr<VLMMessageListPane> VLMMessageListPane::make() {
  VLMMessageListServices services;
  services.menus = std::make_shared<VLMAppRowsMenuSource>();
  return std::make_shared<VLMMessageListPane>(std::move(services));
}

VLMMessageListPane::VLMMessageListPane(VLMMessageListServices services) : VLMMessageViewController(std::move(services)) {}

// A borrowed pointer: the list keeps owning its table.
OVLTableView* VLMMessageListPane::dispatched_table_view() { return VLMMessageViewController::table_view().get(); }

void VLMMessageListPane::dispatched_select_next_message() { VLMMessageViewController::select_next_message(); }

Gtk::Widget* VLMMessageListPane::dispatched_view() { return &VLMMessageViewController::view(); }

bool VLMMessageListPane::dispatched_inbox_zero() const { return VLMMessageViewController::inbox_zero; }

message_selection_direction VLMMessageListPane::dispatched_direction() const {
  return VLMMessageViewController::last_message_selection_direction;
}
