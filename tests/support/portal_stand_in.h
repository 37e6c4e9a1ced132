/*
 * Serves a reduced org.freedesktop.portal.Settings object on a bus whose address the test chooses.
 * The constructor opens a connection, exports the object at the portal's path and asks for the
 * portal's well-known name; Ready reports whether all three worked. Incoming Read and ReadOne
 * calls go to OnCall, which counts them and answers with the current scheme, while Change updates
 * that scheme and broadcasts SettingChanged. ConnectTo opens a plain client connection to the same
 * address for the code under test.
 */
#pragma once

#include <gio/gio.h>

#include <string>

// A desktop's Settings portal, reduced to the appearance's colour scheme,
// served on a test's own bus under the portal's name and path. `readOne`
// false plays a portal older than ReadOne, which answers Read only.
class PortalStandIn {
public:
  PortalStandIn(const std::string& address, guint32 scheme, bool readOne = true) : scheme(scheme), read_one(readOne) {
    GError* error = nullptr;
    // The message-bus flag makes the connection register with the bus, which it needs before it
    // can own a name.
    bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
      // On failure bus stays null, so Ready is false and the destructor does nothing.
      g_error_free(error);
      return;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    // Static, so the table outlives every registration; only method calls are handled, no
    // properties.
    static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {nullptr}};
    // The object itself is the call's user data, so it must outlive the registration; the
    // destructor unregisters it.
    registration = g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", node->interfaces[0],
                                                     &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    // A blocking call: the name is requested before the constructor returns.
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, nullptr);
    if (owned) {
      guint32 reply = 0;
      g_variant_get(owned, "(u)", &reply);
      // Any other reply, or a failed call, leaves named false.
      named = reply == 1;  // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
      g_variant_unref(owned);
    }
  }
  ~PortalStandIn() {
    if (!bus) return;
    // Unregistered before the connection closes so no call can reach a destroyed object.
    if (registration) g_dbus_connection_unregister_object(bus, registration);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  PortalStandIn(const PortalStandIn&) = delete;
  PortalStandIn& operator=(const PortalStandIn&) = delete;

  bool Ready() const { return bus && registration && named; }
  // The desktop's preference changes: the signal the portal sends.
  void Change(const char* space, const char* key, guint32 value) {
    // Only the colour scheme changes what later reads return; any other key is still sent as a
    // signal but not stored.
    if (std::string(space) == "org.freedesktop.appearance" && std::string(key) == "color-scheme") scheme = value;
    // A null destination broadcasts the signal to every listener on the bus.
    g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                  "SettingChanged", g_variant_new("(ssv)", space, key, g_variant_new_uint32(value)),
                                  nullptr);
    // Flushed so the signal has left the connection before Change returns.
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  // Counts every incoming call, rejected ones included.
  int calls = 0;

private:
  static constexpr const char* kIntrospection =
      "<node><interface name='org.freedesktop.portal.Settings'>"
      "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='v' direction='out'/></method>"
      "<method name='ReadOne'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='v' direction='out'/></method>"
      "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
      "</interface></node>";

  static void OnCall(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
                     GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<PortalStandIn*>(data);
    // Counted before any check, so refused calls still show up.
    ++self->calls;
    const char *space = nullptr, *key = nullptr;
    // The &s format borrows both strings from parameters without copying them.
    g_variant_get(parameters, "(&s&s)", &space, &key);
    bool readOne = std::string(method) == "ReadOne";
    // An older portal answers ReadOne with UnknownMethod, the error a client probing ReadOne sees
    // first.
    if (readOne && !self->read_one) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                 "No such method");
      return;
    }
    // Any other setting answers NotFound.
    if (std::string(space) != "org.freedesktop.appearance" || std::string(key) != "color-scheme") {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                 "Requested setting not found");
      return;
    }
    GVariant* value = g_variant_new_uint32(self->scheme);
    // Read wraps the value in one more variant than ReadOne.
    if (!readOne) value = g_variant_new_variant(value);
    // Read thus returns (v) holding v holding u, and ReadOne (v) holding u.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
  }

  GDBusConnection* bus = nullptr;
  guint registration = 0;
  bool named = false;
  guint32 scheme;
  bool read_one;
};

// A client connection to a test's bus, as the session bus is in the product.
inline GDBusConnection* ConnectTo(const std::string& address) {
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}
