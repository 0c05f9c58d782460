// A pane without controls: an empty area of its preferred size.
#pragma once

#include "Toolkit/Controllers/VLMViewController.h"

class VLMPrefEmptyViewController : public VLMViewController {
 public:
  explicit VLMPrefEmptyViewController(VLMSize size = {500, 400}) { set_preferred_content_size(size); }

  void setup_view() override { start(); }
};

// The Aliases pane, known to the preferences toolbar but not offered by it.
class VLMPrefAliasViewController : public VLMPrefEmptyViewController {};
