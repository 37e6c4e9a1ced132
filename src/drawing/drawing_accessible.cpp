/*
 * Gives drawing widgets their own ATK image accessible, named "Drawing", whose description counts
 * the strokes of the widget's model when asked. ExposeDrawingsAsImages installs the type on the
 * widget class. Initialize records each accessible in a map by widget, Finalize removes it, and
 * DrawingStrokesChanged uses the map to send a description notification. DrawingOf links an
 * accessible back to its CBoundDrawing; once that is gone, name and description give none.
 */
#include "drawing/drawing_accessible.h"

#include <glib/gi18n.h>
#include <gtk/gtk-a11y.h>
#include <gtkmm/widget.h>

#include <unordered_map>

#include "drawing/bound_drawing.h"

namespace {

struct QlDrawingAccessible {
  GtkWidgetAccessible parent;
  // The last counted description, owned here: replaced on each ask and freed in Finalize.
  gchar* description;
};

struct QlDrawingAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};

GType ql_drawing_accessible_get_type();
void ql_drawing_accessible_image_init(AtkImageIface* iface);

// Registers a subclass of GTK's widget accessible that also implements AtkImage.
G_DEFINE_TYPE_WITH_CODE(QlDrawingAccessible, ql_drawing_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_IMAGE, ql_drawing_accessible_image_init))

// The accessible made for each drawing widget; a drawing changed later
// notifies its own. Only the main thread touches it.
std::unordered_map<GtkWidget*, AtkObject*>& Made() {
  static std::unordered_map<GtkWidget*, AtkObject*> made;
  return made;
}

CBoundDrawing* DrawingOf(AtkObject* object) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
  // Only a drawing that still has its C++ object: wrapping a widget whose
  // object was deleted would make a new wrapper of another type.
  Glib::ObjectBase* wrapper = widget ? Glib::ObjectBase::_get_current_wrapper(G_OBJECT(widget)) : nullptr;
  // Null for no widget, for a widget without a wrapper, and for a wrapper of another class.
  return dynamic_cast<CBoundDrawing*>(wrapper);
}

const gchar* CountedDescription(AtkObject* object) {
  auto* self = reinterpret_cast<QlDrawingAccessible*>(object);
  CBoundDrawing* drawing = DrawingOf(object);
  if (!drawing) return nullptr;
  // The previous string is freed only now, so the pointer returned last stays valid until the next
  // ask.
  g_free(self->description);
  self->description = g_strdup(DrawingDescription(drawing->Model().Strokes().size()).c_str());
  return self->description;
}

const gchar* GetDescription(AtkObject* object) {
  // A description set from outside wins, as for any accessible.
  if (object->description) return object->description;
  return CountedDescription(object);
}

const gchar* GetName(AtkObject* object) {
  if (object->name) return object->name;
  return DrawingOf(object) ? _("Drawing") : nullptr;
}

void Initialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(ql_drawing_accessible_parent_class)->initialize(object, data);
  object->role = ATK_ROLE_IMAGE;
  // Data is the widget the accessible is made for; a later accessible for it overwrites the entry.
  Made()[GTK_WIDGET(data)] = object;
}

void Finalize(GObject* object) {
  auto* self = reinterpret_cast<QlDrawingAccessible*>(object);
  // A linear search by value: the map is keyed by widget, and the finalized object is what it maps
  // to.
  for (auto it = Made().begin(); it != Made().end(); ++it)
    if (it->second == ATK_OBJECT(object)) {
      Made().erase(it);
      break;
    }
  g_free(self->description);
  G_OBJECT_CLASS(ql_drawing_accessible_parent_class)->finalize(object);
}

void ql_drawing_accessible_class_init(QlDrawingAccessibleClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->initialize = Initialize;
  atk->get_description = GetDescription;
  atk->get_name = GetName;
  G_OBJECT_CLASS(klass)->finalize = Finalize;
}

void ql_drawing_accessible_init(QlDrawingAccessible* self) { self->description = nullptr; }

const gchar* GetImageDescription(AtkImage* image) { return GetDescription(ATK_OBJECT(image)); }

void GetImageSize(AtkImage* image, gint* width, gint* height) {
  *width = *height = -1;
  if (CBoundDrawing* drawing = DrawingOf(ATK_OBJECT(image))) {
    *width = drawing->Model().Width();
    *height = drawing->Model().Height();
  }
}

void GetImagePosition(AtkImage* image, gint* x, gint* y, AtkCoordType type) {
  gint width, height;
  // The position is the top-left of the component's extents in the requested coordinates; the size
  // is discarded.
  atk_component_get_extents(ATK_COMPONENT(image), x, y, &width, &height, type);
}

void ql_drawing_accessible_image_init(AtkImageIface* iface) {
  iface->get_image_description = GetImageDescription;
  iface->get_image_size = GetImageSize;
  iface->get_image_position = GetImagePosition;
}

}  // namespace

std::string DrawingDescription(size_t strokes) {
  if (strokes == 0) return _("Empty drawing");
  // Gettext picks the plural form from the count, and %1 is then replaced by it: 3 gives "Drawing
  // with 3 strokes".
  return Glib::ustring::compose(
      g_dngettext(GETTEXT_PACKAGE, "Drawing with %1 stroke", "Drawing with %1 strokes", gulong(strokes)), strokes);
}

void ExposeDrawingsAsImages(GtkWidget* drawing) {
  GtkWidgetClass* klass = GTK_WIDGET_GET_CLASS(drawing);
  // The drawing area's own role would replace the one given here.
  gtk_widget_class_set_accessible_role(klass, ATK_ROLE_IMAGE);
  gtk_widget_class_set_accessible_type(klass, ql_drawing_accessible_get_type());
}

void DrawingStrokesChanged(GtkWidget* drawing) {
  auto found = Made().find(drawing);
  // Skips widgets that never had an accessible, and an entry whose accessible now serves another
  // widget.
  if (found == Made().end() || gtk_accessible_get_widget(GTK_ACCESSIBLE(found->second)) != drawing) return;
  // Screen readers keep what they read; the notification sends the new text.
  g_object_notify(G_OBJECT(found->second), "accessible-description");
}
