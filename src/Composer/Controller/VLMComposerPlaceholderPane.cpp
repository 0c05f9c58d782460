/*
 * Loads a bare view that carries the pane's name as both field and widget name.
 */
#include "Composer/Controller/VLMComposerPlaceholderPane.h"

#include "Toolkit/Controllers/VLMControllerView.h"

void VLMComposerPlaceholderPane::load_view() {
  auto view = std::make_unique<VLMControllerView>();
  view->name = pane_name;
  view->set_name(pane_name);
  set_view(std::move(view));
}
