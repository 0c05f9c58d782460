// Serves the "nova-render" URI scheme (RenderFolders.h) to every web view of the process.
#pragma once

namespace nova::web {

// Registers the scheme with WebKit's default web context (once; main thread; before the first
// page of the scheme is loaded). Pages of the scheme may fetch their sibling files; anything
// else gets a not-found error.
void install_render_scheme();

}  // namespace nova::web
