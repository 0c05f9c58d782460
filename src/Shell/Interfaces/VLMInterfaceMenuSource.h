// The menus the interface dispatcher pops up on the message list, made by the application's menu
// builder (which installs itself on the dispatcher). Main thread; the threads are read in the
// caller's store transaction.
#pragma once

#include "Actions/Presentation/VLMActionUIInfo.h"
#include "Store/Entities/VLMEntities.h"

#include <memory>
#include <vector>

namespace Gio {
class MenuModel;
}

class VLMInterfaceMenuSource {
 public:
  virtual ~VLMInterfaceMenuSource() = default;

  using Menu = std::shared_ptr<Gio::MenuModel>;
  // The folders to go to.
  virtual Menu go_to_menu(const std::vector<VLMThread>& threads) = 0;
  // The labels to put on or take off the threads, their entries running `look`'s command.
  virtual Menu thread_label_menu(const std::vector<VLMThread>& threads,
                                 const std::shared_ptr<const VLMActionUIInfo>& look) = 0;
  // The folders to move the threads to, their entries running `look`'s command.
  virtual Menu thread_move_menu(const std::vector<VLMThread>& threads,
                                const std::shared_ptr<const VLMActionUIInfo>& look) = 0;
};
