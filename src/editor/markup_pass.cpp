// Markup hiding: context classes of the highlighter become text tags, and
// the markup of each construct hides while the cursor is away from it.
#include "editor/markup_pass.h"

#include "editor/notebook.h"
#include "editor/toggle_index.h"
#include "editor/widget_factory.h"
#include "editor/widget_placement.h"

// The last_position mark starts at the buffer's beginning with left gravity.
CMarkupPass::CMarkupPass(CNotebook& owner, const SMarkupTags& markupTags)
    : view(owner), buffer(owner.SourceBuffer()), tags(markupTags) {
  last_position = buffer->create_mark("last_position", buffer->begin(), true);
  // Tracked: the buffer may outlive the view.
  buffer->signal_highlight_updated().connect(
      sigc::track_obj([this](Gtk::TextIter& start, Gtk::TextIter& end) { RenderPass(start, end); }, *this), true);
  buffer->property_cursor_position().signal_changed().connect(sigc::track_obj(
      [this]() {
        if (!buffer->get_has_selection()) ScheduleCursorMove();
      },
      *this));
}

// A null result makes ForwardToggle and BackwardToggle jump to the buffer's end or beginning and
// return false, and HasTag answer false.
GtkTextTag* CMarkupPass::ClassTag(const char* contextClass) const {
  // The highlighter's tag for a class; none until it first marks one.
  std::string name = std::string("gtksourceview:context-classes:") + contextClass;
  return gtk_text_tag_table_lookup(buffer->get_tag_table()->gobj(), name.c_str());
}

bool CMarkupPass::ForwardToggle(Gtk::TextIter& at, GtkTextTag* tag) const {
  if (!tag) {
    at = buffer->end();
    return false;
  }
  // While RenderPass runs, searches go through its index; otherwise they use the toolkit's own
  // toggle search.
  return toggle_index ? toggle_index->Forward(at.gobj(), tag) : gtk_text_iter_forward_to_tag_toggle(at.gobj(), tag);
}

bool CMarkupPass::BackwardToggle(Gtk::TextIter& at, GtkTextTag* tag) const {
  if (!tag) {
    at = buffer->begin();
    return false;
  }
  return toggle_index ? toggle_index->Backward(at.gobj(), tag) : gtk_text_iter_backward_to_tag_toggle(at.gobj(), tag);
}

bool CMarkupPass::HasTag(const Gtk::TextIter& at, GtkTextTag* tag) {
  return tag && gtk_text_iter_has_tag(at.gobj(), tag);
}

// Visits the runs of a tag from `i`, the last one possibly reaching past
// `end`.
template <class Act>
void CMarkupPass::Walk(GtkTextTag* tag, Gtk::TextIter i, const Gtk::TextIter& end, Act act) {
  // Do-while calls act at least once, even when i equals end. For example, with the tag on 5..9,
  // from 0 to 20 it calls act(0,5,false), act(5,9,true), then act(9,20,false) when no later toggle
  // exists.
  do {
    Gtk::TextIter j = i;
    if (!ForwardToggle(j, tag)) j = end;
    act(i, j, HasTag(i, tag));
    i = j;
  } while (i < end);
}

// Puts `tag` on i..j or takes it off. The toolkit walks every segment of
// the range even when nothing changes, and most runs are already right.
void CMarkupPass::SetTag(const Glib::RefPtr<Gtk::TextTag>& tag, const Gtk::TextIter& i, const Gtk::TextIter& j,
                         bool on) {
  // When the state at i already matches on and no toggle lies before j, the whole range is right
  // and nothing changes.
  if (HasTag(i, tag->gobj()) == on) {
    Gtk::TextIter toggle = i;
    if (toggle_index ? !toggle_index->MayToggle(tag->gobj(), *i.gobj(), *j.gobj())
                     : !toggle.forward_to_tag_toggle(tag) || toggle >= j)
      return;
  }
  ChangeTag(tag, i, j, on);
}

void CMarkupPass::ChangeTag(const Glib::RefPtr<Gtk::TextTag>& tag, const Gtk::TextIter& i, const Gtk::TextIter& j,
                            bool on) {
  if (on)
    buffer->apply_tag(tag, i, j);
  else
    buffer->remove_tag(tag, i, j);
  // Keeps the running pass's index in step, so later searches in that pass see the change.
  if (toggle_index) toggle_index->Changed(tag->gobj(), *i.gobj(), *j.gobj());
}

// Marks with left gravity hold positions across the edits that widget placement makes. Pop and Top
// take the most recent one.
void CMarkupPass::Push(const Gtk::TextIter& position) { mark_stack.push_back(buffer->create_mark(position, true)); }

Gtk::TextIter CMarkupPass::Pop() {
  Glib::RefPtr<Gtk::TextMark> mark = mark_stack.back();
  mark_stack.pop_back();
  Gtk::TextIter position = buffer->get_iter_at_mark(mark);
  buffer->delete_mark(mark);
  return position;
}

Gtk::TextIter CMarkupPass::Top() const { return buffer->get_iter_at_mark(mark_stack.back()); }

// Finds the run of tag around position, including a position at the run's very start or end. It
// returns false, with start and end left at position, when position lies outside every run.
bool CMarkupPass::TagRange(const Gtk::TextIter& position, const Glib::RefPtr<Gtk::TextTag>& tag, Gtk::TextIter& start,
                           Gtk::TextIter& end) const {
  start = end = position;
  if (position.starts_tag(tag)) {
    end.forward_to_tag_toggle(tag);
  } else if (position.ends_tag(tag)) {
    start.backward_to_tag_toggle(tag);
  } else if (position.has_tag(tag)) {
    start.backward_to_tag_toggle(tag);
    end.forward_to_tag_toggle(tag);
  } else {
    return false;
  }
  return true;
}

void CMarkupPass::RenderPass(Gtk::TextIter start, Gtk::TextIter end) {
  const std::pair<const char*, Glib::RefPtr<Gtk::TextTag>> styles[] = {{"extra-space", tags.spacing},
                                                                       {"blockquote-text", tags.quote},
                                                                       {"invis", tags.background_ink},
                                                                       {"cbtag", tags.label_background},
                                                                       {"mono", tags.monospace}};
  GtkTextTag* prox = ClassTag("prox");
  // Lists every tag whose toggles the pass searches or changes, so the index can answer for all of
  // them.
  std::vector<GtkTextTag*> watched = {prox, ClassTag("invisible"), tags.proximity->gobj(), tags.hidden->gobj(),
                                      tags.anchor->gobj()};
  for (const auto& style : styles) {
    watched.push_back(ClassTag(style.first));
    watched.push_back(style.second->gobj());
  }
  // Nothing below edits the text: anchors come and go at idle time.
  CToggleIndex index(watched, *start.gobj(), *end.gobj());
  // Points at a local object, so it is reset to null before the pass returns.
  toggle_index = &index;

  for (const auto& style : styles) {
    // Each style tag is made to follow its highlighter class, run by run, across the range.
    Walk(ClassTag(style.first), start, end,
         [&](const Gtk::TextIter& i, const Gtk::TextIter& j, bool has) { SetTag(style.second, i, j, has); });
  }

  Prune(start, end);

  Gtk::TextIter last = buffer->get_iter_at_mark(last_position);
  Walk(prox, start, end, [&](const Gtk::TextIter& i, const Gtk::TextIter& j, bool has) {
    if (!has) return;
    if (!i.has_tag(tags.proximity)) {
      // A region without proximity yet is undecided. It is hidden unless the cursor's last
      // position lies within i..j.
      if (last < i || last > j) HideRegion(i, j);
    } else if (i.get_child_anchor()) {
      // A decided region whose text changed under its widget (an undo
      // does not move the cursor through every region it touches).
      for (const auto& entry : WidgetFactories())
        if (entry.second.refresh && buffer->iter_has_context_class(i, entry.first)) entry.second.refresh(view, i);
    }
    // Proximity marks the region as decided, so later passes do not hide it again.
    SetTag(tags.proximity, i, j, true);
  });
  toggle_index = nullptr;
}

void CMarkupPass::HideRegion(const Gtk::TextIter& start, const Gtk::TextIter& end) {
  // Within the region, hidden follows the highlighter's "invisible" class. A construct whose class
  // starts the region gets its old widgets removed and a fresh one placed.
  Walk(ClassTag("invisible"), start, end,
       [&](const Gtk::TextIter& i, const Gtk::TextIter& j, bool has) { SetTag(tags.hidden, i, j, has); });
  for (const auto& entry : WidgetFactories()) {
    if (buffer->iter_has_context_class(start, entry.first)) {
      view.Widgets().RemoveWidgets(start);
      view.Widgets().PlaceWidget(entry.first, start, end);
    }
  }
}

void CMarkupPass::ShowRegion(const Gtk::TextIter& start, const Gtk::TextIter& end) {
  // Removes hidden directly through ChangeTag, without SetTag's check of whether anything would
  // change.
  ChangeTag(tags.hidden, start, end, false);
  for (const auto& entry : WidgetFactories())
    if (buffer->iter_has_context_class(start, entry.first)) view.Widgets().RemoveWidgets(start);
}

// A proximity run is stale when the "prox" run around it does not start and end exactly where it
// does. For example, if prox shrinks from 10..30 to 10..25, regionEnd becomes 25, not 30, and the
// run's hidden and proximity tags are cleared.
void CMarkupPass::Prune(Gtk::TextIter& start, Gtk::TextIter& end) {
  GtkTextTag* prox = ClassTag("prox");
  Gtk::TextIter i = start;
  do {
    Gtk::TextIter j = i;
    // Clamped so the walk never passes end.
    if (!ForwardToggle(j, tags.proximity->gobj()) || j > end) j = end;
    Gtk::TextIter regionStart = j, regionEnd = i;
    BackwardToggle(regionStart, prox);
    ForwardToggle(regionEnd, prox);
    // A region with no "prox" toggle around it at all (the whole buffer,
    // or none left) is stale as well.
    if (i.has_tag(tags.proximity) && (!HasTag(i, prox) || regionStart != i || regionEnd != j)) {
      ChangeTag(tags.hidden, i, j, false);
      ChangeTag(tags.proximity, i, j, false);
      // Anchors that hold no drawing are erased later rather than during the pass.
      if (i.get_child_anchor() && !CNotebook::HoldsDrawing(i)) view.Widgets().EraseAnchorLater(i);
    }
    i = j;
  } while (i < end);

  // A second sweep handles anchor runs that no longer start a prox region.
  i = start;
  do {
    Gtk::TextIter j = i;
    if (!ForwardToggle(j, tags.anchor->gobj()) || j > end) j = end;
    Gtk::TextIter regionStart = j;
    BackwardToggle(regionStart, prox);
    if (i.has_tag(tags.anchor) && (!HasTag(i, prox) || regionStart != i) && i.get_child_anchor() &&
        !CNotebook::HoldsDrawing(i))
      view.Widgets().EraseAnchorLater(i);
    i = j;
  } while (i < end);
}

void CMarkupPass::ScheduleCursorMove() {
  // Each cursor change adds its own idle callback, and each one runs once because OnCursorMoveIdle
  // returns false.
  Glib::signal_idle().connect(sigc::mem_fun(*this, &CMarkupPass::OnCursorMoveIdle));
}

bool CMarkupPass::OnCursorMoveIdle() {
  CursorMovePass();
  return false;
}

void CMarkupPass::CursorMovePass() {
  Gtk::TextIter cursor = buffer->get_iter_at_mark(buffer->get_insert());
  Gtk::TextIter last = buffer->get_iter_at_mark(last_position);
  Gtk::TextIter oldStart, oldEnd, newStart, newEnd;
  bool old = TagRange(last, tags.proximity, oldStart, oldEnd);
  bool now = TagRange(cursor, tags.proximity, newStart, newEnd);
  Glib::RefPtr<Gtk::TextMark> move;

  // The cursor is outside every decided region, so only the region it left hides.
  if (!now) {
    if (old) HideRegion(oldStart, oldEnd);
  } else if (old && oldStart <= cursor && cursor <= oldEnd) {
    // The cursor is still in the region it was in; that region is shown again only when the cursor
    // has not moved.
    if (cursor == last) ShowRegion(newStart, newEnd);
  } else {
    // The toolkit leaves a cursor that arrives by a click, from the right
    // or from another line before hidden text; once the markup shows, it
    // belongs where it appeared to be: after that text.
    const guint key = view.LastKey();
    // Key 0, as after a click, or Left, Up or Down, with the cursor past the region's start, moves
    // the cursor to the end of the hidden text it sits in.
    bool adjust = cursor > newStart && (key == 0 || key == GDK_KEY_Left || key == GDK_KEY_Up || key == GDK_KEY_Down);
    if (adjust && cursor.has_tag(tags.hidden)) {
      cursor.forward_to_tag_toggle(tags.hidden);
      // Right gravity lets the mark move past anything inserted at it while regions change.
      move = buffer->create_mark(cursor, false);
    }
    if (old) {
      // HideRegion may edit the buffer by placing widgets, so the new bounds are pushed as marks
      // and popped in reverse order.
      Push(newStart);
      Push(newEnd);
      HideRegion(oldStart, oldEnd);
      newEnd = Pop();
      newStart = Pop();
    }
    ShowRegion(newStart, newEnd);
  }

  if (move) {
    Gtk::TextIter target = buffer->get_iter_at_mark(move);
    // Without a selection both marks move; with one, only the insert mark moves and the selection
    // bound is kept.
    if (buffer->get_iter_at_mark(buffer->get_selection_bound()) == buffer->get_iter_at_mark(buffer->get_insert()))
      buffer->place_cursor(target);
    else
      buffer->move_mark(buffer->get_insert(), target);
    buffer->delete_mark(move);
  }
  // Records the cursor so the next pass can tell which region it left.
  buffer->move_mark(last_position, buffer->get_iter_at_mark(buffer->get_insert()));
}
