/*
 * Connects a GtkSourceBuffer to a CUndoHistory. A GObject that implements the toolkit's
 * undo-manager interface forwards undo, redo and the not-undoable brackets to its owning
 * CUndoManager. Buffer signal handlers turn insertions, deletions, anchors and user actions into
 * history records. The flags replaying, not_undoable, unrecorded and recording_objects decide
 * whether a buffer change is recorded, carried past as an object, or ignored. Undo and Redo replay
 * a step through the hooks, then place the cursor and break merging.
 */
#include "document/undo_manager.h"

namespace {

// The GObject that GtkSourceView talks to; it forwards to its owner.
struct QlUndoManager {
  GObject parent;
  CUndoManager* owner;
};
struct QlUndoManagerClass {
  GObjectClass parent_class;
};

GType ql_undo_manager_get_type();

// The cast holds because QlUndoManager starts with its GObject. The owner is null once the
// CUndoManager is destroyed.
CUndoManager* Owner(GtkSourceUndoManager* manager) {
  return reinterpret_cast<QlUndoManager*>(manager)->owner;
}

// Every slot checks Owner first. The GObject can outlive the CUndoManager, whose destructor clears
// owner before dropping its reference; afterwards the toolkit sees nothing to undo or redo.
void InitInterface(GtkSourceUndoManagerIface* iface) {
  iface->can_undo = [](GtkSourceUndoManager* m) -> gboolean { return Owner(m) && Owner(m)->CanUndo(); };
  iface->can_redo = [](GtkSourceUndoManager* m) -> gboolean { return Owner(m) && Owner(m)->CanRedo(); };
  iface->undo = [](GtkSourceUndoManager* m) {
    if (Owner(m)) Owner(m)->Undo();
  };
  iface->redo = [](GtkSourceUndoManager* m) {
    if (Owner(m)) Owner(m)->Redo();
  };
  iface->begin_not_undoable_action = [](GtkSourceUndoManager* m) {
    if (Owner(m)) Owner(m)->BeginNotUndoable();
  };
  iface->end_not_undoable_action = [](GtkSourceUndoManager* m) {
    if (Owner(m)) Owner(m)->EndNotUndoable();
  };
}

GType ql_undo_manager_get_type() {
  // The static initializer runs once. It registers the type and attaches the interface before any
  // instance is made.
  static GType type = [] {
    GTypeInfo info = {};
    info.class_size = sizeof(QlUndoManagerClass);
    info.instance_size = sizeof(QlUndoManager);
    GType made = g_type_register_static(G_TYPE_OBJECT, "QlUndoManager", &info, GTypeFlags(0));
    GInterfaceInfo iface = {};
    iface.interface_init = [](gpointer iface, gpointer) {
      InitInterface(static_cast<GtkSourceUndoManagerIface*>(iface));
    };
    g_type_add_interface_static(made, GTK_SOURCE_TYPE_UNDO_MANAGER, &iface);
    return made;
  }();
  return type;
}

int Offset(const GtkTextIter* at) { return gtk_text_iter_get_offset(at); }

}  // namespace

CUndoManager::CUndoManager(GtkSourceBuffer* source, Hooks callbacks)
    : buffer(GTK_TEXT_BUFFER(source)), hooks(std::move(callbacks)) {
  object = G_OBJECT(g_object_new(ql_undo_manager_get_type(), nullptr));
  // The owner is set before the buffer is handed the object, so no interface call finds it null
  // while the manager is alive.
  reinterpret_cast<QlUndoManager*>(object)->owner = this;
  // A negative level count means no limit, matching CUndoHistory::SetMaxSteps.
  history.SetMaxSteps(gtk_source_buffer_get_max_undo_levels(source));
  // Before the buffer's own handlers: positions are those of the edit.
  handlers = {
      g_signal_connect(buffer, "insert-text", G_CALLBACK(OnInsertText), this),
      g_signal_connect(buffer, "delete-range", G_CALLBACK(OnDeleteRange), this),
      g_signal_connect(buffer, "insert-child-anchor", G_CALLBACK(OnInsertAnchor), this),
      g_signal_connect(buffer, "begin-user-action", G_CALLBACK(OnBeginAction), this),
      g_signal_connect(buffer, "end-user-action", G_CALLBACK(OnEndAction), this),
      g_signal_connect(buffer, "mark-set", G_CALLBACK(OnMarkSet), this),
  };
  gtk_source_buffer_set_undo_manager(source, GTK_SOURCE_UNDO_MANAGER(object));
}

CUndoManager::~CUndoManager() {
  // Disconnecting first keeps buffer signals from reaching a destroyed manager.
  for (gulong handler : handlers) g_signal_handler_disconnect(buffer, handler);
  reinterpret_cast<QlUndoManager*>(object)->owner = nullptr;
  g_object_unref(object);
}

void CUndoManager::Notify(bool couldUndo, bool couldRedo) {
  auto* manager = GTK_SOURCE_UNDO_MANAGER(object);
  if (couldUndo != CanUndo()) gtk_source_undo_manager_can_undo_changed(manager);
  if (couldRedo != CanRedo()) gtk_source_undo_manager_can_redo_changed(manager);
}

void CUndoManager::OnInsertText(GtkTextBuffer*, GtkTextIter* at, gchar* text, gint bytes, gpointer data) {
  auto* self = static_cast<CUndoManager*>(data);
  // Text inserted while replaying, while not undoable or inside Unrecorded is not recorded at all.
  if (!self->Recording()) return;
  SUndoContent content;
  content.text.assign(text, size_t(bytes));
  // The length counts characters, not bytes: "é" is 2 bytes but 1 character. Each U+FFFC found in
  // the text then adds one LITERAL object, keeping objects one per U+FFFC.
  content.length = int(g_utf8_strlen(text, bytes));
  // A U+FFFC typed or pasted as text is text.
  for (const char* p = strstr(content.text.c_str(), "\xEF\xBF\xBC"); p; p = strstr(p + 3, "\xEF\xBF\xBC"))
    content.objects.push_back({SUndoObject::LITERAL, ""});
  bool couldUndo = self->CanUndo(), couldRedo = self->CanRedo();
  self->history.Inserted(Offset(at), content);
  self->Notify(couldUndo, couldRedo);
}

void CUndoManager::OnDeleteRange(GtkTextBuffer*, GtkTextIter* start, GtkTextIter* end, gpointer data) {
  auto* self = static_cast<CUndoManager*>(data);
  // Inside Unrecorded a deletion still matters. Each erased character is reported as an object
  // erased at `from`, since the range shrinks there each time. Erasing 2 anchors at offset 7 calls
  // ObjectErased(7) twice.
  if (self->replaying || self->not_undoable > 0) return;
  int from = Offset(start), count = Offset(end) - from;
  if (self->unrecorded) {
    for (int i = 0; i < count; ++i) self->history.ObjectErased(from);
    return;
  }
  bool couldUndo = self->CanUndo(), couldRedo = self->CanRedo();
  // The handler runs before the buffer's own, so the range still holds what capture must save.
  self->history.Deleted(from, self->hooks.capture(*start, *end));
  self->Notify(couldUndo, couldRedo);
}

void CUndoManager::OnInsertAnchor(GtkTextBuffer*, GtkTextIter* at, GtkTextChildAnchor*, gpointer data) {
  auto* self = static_cast<CUndoManager*>(data);
  // Inside RecordingObjects, an anchor is recorded as a one-character DRAWING insertion the user
  // can undo.
  if (self->recording_objects && self->Recording()) {
    SUndoContent content;
    content.text = "\xEF\xBF\xBC";
    content.length = 1;
    content.objects.push_back({SUndoObject::DRAWING, ""});
    bool couldUndo = self->CanUndo(), couldRedo = self->CanRedo();
    self->history.Inserted(Offset(at), content);
    self->Notify(couldUndo, couldRedo);
    return;
  }
  // Anchors are otherwise placed by the editor, never typed: the history
  // only moves past them.
  if (!self->replaying && self->not_undoable == 0) self->history.ObjectInserted(Offset(at));
}

void CUndoManager::OnBeginAction(GtkTextBuffer*, gpointer data) {
  auto* self = static_cast<CUndoManager*>(data);
  // The history counts nesting, so only the outermost end closes the step.
  if (self->Recording()) self->history.BeginAction();
}

void CUndoManager::OnEndAction(GtkTextBuffer*, gpointer data) {
  auto* self = static_cast<CUndoManager*>(data);
  if (self->Recording()) self->history.EndAction();
}

// PlaceCursor in Undo and Redo also lands here; they call Break afterwards in any case.
void CUndoManager::OnMarkSet(GtkTextBuffer* buffer, GtkTextIter*, GtkTextMark* mark, gpointer data) {
  auto* self = static_cast<CUndoManager*>(data);
  // The cursor moved by itself: typing there starts a new step.
  if (mark == gtk_text_buffer_get_insert(buffer)) self->history.Break();
}

void CUndoManager::Unrecorded(const std::function<void()>& edit) {
  // Restoring the previous value lets calls nest.
  bool was = unrecorded;
  unrecorded = true;
  edit();
  unrecorded = was;
}

void CUndoManager::RecordingObjects(const std::function<void()>& edit) {
  bool was = recording_objects;
  recording_objects = true;
  edit();
  recording_objects = was;
}

void CUndoManager::Edited(int offset, std::shared_ptr<SObjectEdit> edit) {
  if (!Recording()) return;
  bool couldUndo = CanUndo(), couldRedo = CanRedo();
  history.Edited(offset, std::move(edit));
  Notify(couldUndo, couldRedo);
}

void CUndoManager::EndNotUndoable() {
  // Only the outermost end acts; an end without a begin is ignored.
  if (not_undoable == 0 || --not_undoable > 0) return;
  // What came before no longer fits the text.
  bool couldUndo = CanUndo(), couldRedo = CanRedo();
  // The offsets of the old steps would point into text that was replaced, so the history is
  // cleared.
  history.Clear();
  Notify(couldUndo, couldRedo);
  if (hooks.replaced) hooks.replaced();
}

void CUndoManager::PlaceCursor(int offset) {
  GtkTextIter at;
  gtk_text_buffer_get_iter_at_offset(buffer, &at, offset);
  gtk_text_buffer_place_cursor(buffer, &at);
}

void CUndoManager::Undo() {
  if (!CanUndo()) return;
  bool couldUndo = CanUndo(), couldRedo = CanRedo();
  replaying = true;
  int cursor = 0;
  CUndoHistory::Step& step = history.NextUndo();
  // Records are undone newest first, because each record's offset is valid in the text as the
  // records after it left it.
  for (auto r = step.rbegin(); r != step.rend(); ++r) {
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, r->offset);
    if (r->edit) {
      hooks.edit(r->offset, *r->edit, true);
      cursor = r->offset;
    } else if (r->insert) {
      gtk_text_buffer_get_iter_at_offset(buffer, &end, r->offset + r->length);
      // The content is captured again just before deleting, so a redo puts back the anchors and
      // objects the range holds now.
      r->content = hooks.capture(start, end);
      gtk_text_buffer_delete(buffer, &start, &end);
      cursor = r->offset;
    } else {
      // The hook reports how many characters it put back, which becomes the range a redo will
      // delete.
      r->length = hooks.insert(r->offset, r->content);
      cursor = r->offset + r->length;
    }
  }
  replaying = false;
  // The flag is cleared and the step is moved to redo before PlaceCursor fires mark-set.
  history.Undone();
  PlaceCursor(cursor);
  history.Break();
  Notify(couldUndo, couldRedo);
}

void CUndoManager::Redo() {
  if (!CanRedo()) return;
  bool couldUndo = CanUndo(), couldRedo = CanRedo();
  replaying = true;
  int cursor = 0;
  // Redo applies records oldest first, each offset holding in the text as the records before it
  // left it.
  for (SUndoRecord& r : history.NextRedo()) {
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, r.offset);
    if (r.edit) {
      hooks.edit(r.offset, *r.edit, false);
      cursor = r.offset;
    } else if (r.insert) {
      r.length = hooks.insert(r.offset, r.content);
      cursor = r.offset + r.length;
    } else {
      gtk_text_buffer_get_iter_at_offset(buffer, &end, r.offset + r.length);
      // As in Undo, the current content is saved so the next undo puts back exactly what is
      // deleted now.
      r.content = hooks.capture(start, end);
      gtk_text_buffer_delete(buffer, &start, &end);
      cursor = r.offset;
    }
  }
  replaying = false;
  history.Redone();
  PlaceCursor(cursor);
  history.Break();
  Notify(couldUndo, couldRedo);
}
