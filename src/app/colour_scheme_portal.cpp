#include "app/colour_scheme_portal.h"

#include <cstring>

namespace {

const char kBusName[] = "org.freedesktop.portal.Desktop";
const char kObjectPath[] = "/org/freedesktop/portal/desktop";
const char kInterface[] = "org.freedesktop.portal.Settings";
const char kNamespace[] = "org.freedesktop.appearance";
const char kKey[] = "color-scheme";

}  // namespace

CColourSchemePortal::CColourSchemePortal(GDBusConnection* connection, std::function<void(int)> onChange)
    : bus(connection), changed(std::move(onChange)), cancellable(g_cancellable_new()) {
  if (!bus) {
    answered = true;
    return;
  }
  g_object_ref(bus);
  // Subscribed before the read, so that no change falls between the two.
  subscription = g_dbus_connection_signal_subscribe(bus, kBusName, kInterface, "SettingChanged", kObjectPath,
                                                    kNamespace, G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, this, nullptr);
  Call("ReadOne");
}

CColourSchemePortal::~CColourSchemePortal() {
  // A reply still on its way finds the call cancelled and this gone.
  g_cancellable_cancel(cancellable);
  g_object_unref(cancellable);
  if (!bus) return;
  g_dbus_connection_signal_unsubscribe(bus, subscription);
  g_object_unref(bus);
}

void CColourSchemePortal::Call(const char* method) {
  // The first call may start the portal, which takes a moment on a fresh
  // login; nothing waits for it.
  g_dbus_connection_call(bus, kBusName, kObjectPath, kInterface, method, g_variant_new("(ss)", kNamespace, kKey),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, cancellable, OnReply, this);
}

void CColourSchemePortal::OnReply(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) {
    bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    bool unknownMethod = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    g_error_free(error);
    if (cancelled) return;
    auto* self = static_cast<CColourSchemePortal*>(data);
    // Portals older than ReadOne answer the deprecated Read.
    if (unknownMethod && !self->tried_read) {
      self->tried_read = true;
      self->Call("Read");
      return;
    }
    self->answered = true;
    if (self->changed) self->changed(self->scheme);
    return;
  }
  auto* self = static_cast<CColourSchemePortal*>(data);
  GVariant* value = g_variant_get_child_value(reply, 0);
  self->answered = true;
  self->Take(SchemeOf(value));
  g_variant_unref(value);
  g_variant_unref(reply);
}

void CColourSchemePortal::OnSignal(GDBusConnection*, const char*, const char*, const char*, const char*,
                                   GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char *space = nullptr, *key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
  if (std::strcmp(space, kNamespace) == 0 && std::strcmp(key, kKey) == 0)
    static_cast<CColourSchemePortal*>(data)->Take(SchemeOf(value));
  g_variant_unref(value);
}

void CColourSchemePortal::Take(int value) {
  scheme = value;
  if (changed) changed(scheme);
}

int CColourSchemePortal::SchemeOf(GVariant* value) {
  GVariant* inner = value ? g_variant_ref(value) : nullptr;
  while (inner && g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  int result = kUnknown;
  if (inner && g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
    guint32 n = g_variant_get_uint32(inner);
    if (n <= 2) result = int(n);
  }
  if (inner) g_variant_unref(inner);
  return result;
}
