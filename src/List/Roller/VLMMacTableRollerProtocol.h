// What the icon roller asks of its list and of the list's cells.
#pragma once

#include "Contacts/Avatars/VLMIconCellUtility.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <memory>
#include <optional>
#include <vector>

// The message a cell shows, as the cell read it: the message and its sender (none when the
// message has no sender).
struct VLMRollerMessage {
  VLMShadowRef<VLMMessage> message;
  std::optional<VLMIconSender> sender;
};

// Adopted by the list's cell.
class VLMMacTableCellRollerProtocol {
 public:
  virtual ~VLMMacTableCellRollerProtocol() = default;
  // The cell's message; none when it shows none.
  virtual std::optional<VLMRollerMessage> message() const = 0;
  // True once the cell shows a fetched sender icon.
  virtual bool icon_fetched() const = 0;
};

// Adopted by the list.
class VLMMacTableRollerProtocol {
 public:
  virtual ~VLMMacTableRollerProtocol() = default;
  // The cells of the rows on screen, in row order.
  virtual std::vector<std::shared_ptr<VLMMacTableCellRollerProtocol>> visible_roller_cells() = 0;
};
