// WebKit's default web context, the one every view of Nova lives in, set up once before the
// first view is made. Nova's views show one page each (a thread, a draft, a page to print, the
// sign-in or support page) and never offer to go back: WebKit caches as for a document viewer,
// keeping no pages left behind for going back and no resources no page uses any more, and a web
// process whose last view has gone ends instead of waiting for another view. Main thread only.
#pragma once

typedef struct _WebKitWebContext WebKitWebContext;

namespace nova::web {

// The default context, set up on the first call.
WebKitWebContext* prepared_web_context();

}  // namespace nova::web
