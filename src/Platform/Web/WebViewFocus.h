// Keeps the keyboard focus moving through a web view as through any other widget. Tab and
// Shift+Tab go through the page's own controls; past the last (or the first) WebKit hands the
// focus on to the next widget of the window. Two things of WebKitGTK stand in the way, and this
// mends both:
// - the view holds an invisible text view of its own that GTK's focus chain enters when WebKit
//   hands the focus on, where it then stays for good; it never takes the focus here;
// - after handing the focus on, WebKit passes the same Tab press back to the window as a key the
//   page left unhandled, and the window would move the focus a second time; that press ends
//   here, however late it comes (a busy page passes it back after later presses).
// Main thread only.
#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace nova::web {

// Sets this up for the view for as long as it lives.
void keep_focus_moving(WebKitWebView* view);

}  // namespace nova::web
