/*
 * Keeps one process-wide set of pane factories, empty until installed. Installing replaces the
 * whole set, and readers get a reference to it.
 */
#include "App/Main/VLMMainPaneFactories.h"

namespace nova::app {

namespace {

MainPaneFactories& installed_pane_factories() {
  static MainPaneFactories factories;
  return factories;
}

}  // namespace

void install_main_pane_factories(MainPaneFactories factories) { installed_pane_factories() = std::move(factories); }

const MainPaneFactories& main_pane_factories() { return installed_pane_factories(); }

}  // namespace nova::app
