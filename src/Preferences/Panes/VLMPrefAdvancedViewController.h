// The Advanced pane (500 x 220): remote images, the default and reply senders, sender icons,
// reply all, send and archive, and "Reset Icons", which empties the sender-icon caches.
#pragma once

#include "Toolkit/Controllers/VLMViewController.h"

namespace Gtk {
class Button;
}

class VLMPrefAdvancedViewController : public VLMViewController {
 public:
  VLMPrefAdvancedViewController();
  ~VLMPrefAdvancedViewController() override;

  // The rows and the button, then start.
  void setup_view() override;
  void add_rows();
  Gtk::Button& reset_button();
  // Queues a reset on the shared icon manager; the pane stays alive until it has answered, and
  // an error is logged ("reset_icons ") and shown over the pane.
  void reset_icons();

 private:
  Gtk::Button* reset_button_ = nullptr;
};
