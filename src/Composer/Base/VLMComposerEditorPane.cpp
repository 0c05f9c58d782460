/*
 * Keeps one process-wide factory, which make() calls to build editor panes.
 */
#include "Composer/Base/VLMComposerEditorPane.h"

#include <utility>

namespace {
VLMComposerEditorPane::Factory& installed_factory() {
  // Function-local, so it is constructed on first use, whatever the order of static
  // initialisation.
  static VLMComposerEditorPane::Factory factory;
  return factory;
}
}  // namespace

void VLMComposerEditorPane::install_factory(Factory factory) { installed_factory() = std::move(factory); }

std::shared_ptr<VLMComposerEditorPane> VLMComposerEditorPane::make() {
  const auto& factory = installed_factory();
  return factory ? factory() : nullptr;
}
