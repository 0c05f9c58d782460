/*
 * Asks the file manager over the session bus to select the file, and opens the parent folder
 * instead if there is no bus or the call fails. The call is asynchronous: reveal_file hands a heap
 * copy of the folder to show_items_done, which uses it for the fallback and deletes it.
 */
#include "Platform/UI/FileReveal.h"

#include <gio/gio.h>

#include <string>

namespace nova::ui {

namespace {

void open_folder(const std::string& folder) {
  GFile* file = g_file_new_for_path(folder.c_str());
  char* uri = g_file_get_uri(file);
  g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
  g_free(uri);
  g_object_unref(file);
}

void show_items_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* folder = static_cast<std::string*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) g_variant_unref(reply);
  if (error) {
    g_error_free(error);
    open_folder(*folder);
  }
  delete folder;
}

}  // namespace

void reveal_file(const std::filesystem::path& file) {
  const std::string folder = file.parent_path().string();
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) {
    open_folder(folder);
    return;
  }
  GFile* target = g_file_new_for_path(file.c_str());
  char* uri = g_file_get_uri(target);
  g_object_unref(target);
  const char* uris[] = {uri, nullptr};
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &show_items_done, new std::string(folder));
  // g_variant_new has copied the strings, and the pending call holds its own reference to the
  // connection, so both can be released before the reply.
  g_free(uri);
  g_object_unref(bus);
}

}  // namespace nova::ui
