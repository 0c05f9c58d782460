// A file manager on the test's private session bus: owns org.freedesktop.FileManager1 and
// records the URIs of every ShowItems call.
#pragma once

#include "guisupport/GuiTest.h"

#include <gio/gio.h>

#include <string>
#include <vector>

// Stands in for the desktop's file manager so a test can see which files the code asked to show.
// The constructor exports the object, takes the bus name and waits until it holds it; calls then
// reach method_call through the main loop and append to `shown`. A test checks ready() first, then
// lets the main loop run before it reads `shown`.
class FileManagerMock {
 public:
  FileManagerMock() {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus_) return;
    static const char* xml =
        "<node><interface name='org.freedesktop.FileManager1'>"
        "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
        "<arg type='s' name='startup_id' direction='in'/></method>"
        "</interface></node>";
    info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable vtable = {&FileManagerMock::method_call, nullptr, nullptr, {}};
    object_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/FileManager1", info_->interfaces[0], &vtable,
                                                this, nullptr, nullptr);
    // Requested after the object is registered, so a caller that finds the name owned also finds
    // the object behind it.
    owner_ = g_bus_own_name_on_connection(
        bus_, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_REPLACE,
        [](GDBusConnection*, const char*, gpointer self) { static_cast<FileManagerMock*>(self)->owned_ = true; },
        nullptr, this, nullptr);
    // The name-acquired callback comes through the main loop, so without this wait `owned_` would
    // still be false on return.
    nova::test::wait_until([&] { return owned_; });
  }
  ~FileManagerMock() {
    // Undone in reverse order, the connection last because the steps before it still use it.
    if (owner_) g_bus_unown_name(owner_);
    if (object_) g_dbus_connection_unregister_object(bus_, object_);
    if (info_) g_dbus_node_info_unref(info_);
    if (bus_) g_object_unref(bus_);
  }
  FileManagerMock(const FileManagerMock&) = delete;
  FileManagerMock& operator=(const FileManagerMock&) = delete;

  bool ready() const { return owned_; }
  // Adds up over calls: one with two URIs, then one with a single URI, leaves three entries.
  std::vector<std::string> shown;

 private:
  static void method_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FileManagerMock*>(data);
    if (std::string(method) == "ShowItems") {
      GVariantIter* uris = nullptr;
      const char* startup = nullptr;
      // The iterator is allocated here and must be freed; `startup` only borrows from
      // `parameters`.
      g_variant_get(parameters, "(as&s)", &uris, &startup);
      const char* uri = nullptr;
      while (g_variant_iter_next(uris, "&s", &uri)) self->shown.emplace_back(uri);
      g_variant_iter_free(uris);
    }
    // ShowItems declares no out arguments, so an empty reply completes the call.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  guint object_ = 0;
  guint owner_ = 0;
  bool owned_ = false;
};
