// What a message list cell asks its list (the message list controller): the list's flags, the
// looks of its own row and of the rows next to it, and the services the cell's buttons and its
// picture go through. Main thread only.
#pragma once

#include "Contacts/Avatars/VLMIconCellUtility.h"
#include "List/MessageList/VLMMessageRowLook.h"
#include "Store/Enums/VLMActionType.h"

#include <memory>
#include <optional>

class OVLMessageTableCellView;
namespace nova {
class NotificationCenter;
}

class OVLMessageTableCellViewProtocol {
 public:
  virtual ~OVLMessageTableCellViewProtocol() = default;

  // The list shows the Inbox; the search box is in search mode.
  virtual bool list_is_inbox() const = 0;
  virtual bool list_is_searching() const = 0;
  // The look of the cell's row object; none when the object is not a sort row of the list.
  virtual std::shared_ptr<const VLMMessageRowLook> row_look(const OVLMessageTableCellView& cell) = 0;
  // The sort rows above and below the cell's row; none at the ends of the list.
  virtual std::shared_ptr<const VLMMessageRowLook> previous_thread_sort(const OVLMessageTableCellView& cell) = 0;
  virtual std::shared_ptr<const VLMMessageRowLook> next_thread_sort(const OVLMessageTableCellView& cell) = 0;
  // "pref_show_icons" holds the integer 1.
  virtual bool show_icons() = 0;
  // Runs a mail action on one thread (the cell's buttons).
  virtual void run_cell_action(vlm_action_type type, const VLMShadowRef<VLMThread>& thread) = 0;
  // Asks for the sender's picture; the answer reaches the cell's set_icon.
  virtual void request_icon(const std::optional<VLMIconSender>& sender,
                            const std::shared_ptr<OVLMessageTableCellView>& cell) = 0;
  // The time the row dates are shown against.
  virtual VLMMessageRowLook::Date now() = 0;
  // Where the cell hears of new sender pictures ("icon_downloaded_noty").
  virtual nova::NotificationCenter& notification_center() = 0;
};
