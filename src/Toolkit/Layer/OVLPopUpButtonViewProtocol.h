// The delegate of a pop-up button: it supplies the menu to show, built anew each time.
#pragma once

#include <memory>

namespace Gio {
class MenuModel;
}

class OVLPopUpButtonViewProtocol {
 public:
  virtual ~OVLPopUpButtonViewProtocol() = default;
  virtual std::shared_ptr<Gio::MenuModel> popup_menu() = 0;
};
