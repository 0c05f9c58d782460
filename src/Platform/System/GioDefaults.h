// GIO's process-wide defaults made once, on the calling thread, before other threads start.
//
// GLib 2.74 can deadlock when two threads first ask for GIO defaults at the same time: one
// thread holds the lock of GIO's extension modules while a module it is loading (the desktop's
// proxy resolver) asks for the settings backend, which the other thread is making under its
// once-guard and waits for the module lock to do so. The address book's registry makes a
// settings object on a worker while the main thread makes the network monitor; made here first,
// neither has anything left to make.
#pragma once

namespace nova {

// The settings backend, the proxy resolver, the network monitor and the TLS backend. Main thread,
// at start-up, before any worker thread runs.
void make_gio_defaults();

}  // namespace nova
