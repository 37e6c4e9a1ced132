#pragma once

#include <gtkmm.h>
#include <gtksourceviewmm.h>

#include <deque>

class CNotebook;
class CToggleIndex;

// The view's tags that the passes put on and take off the text.
struct SMarkupTags {
  Glib::RefPtr<Gtk::TextTag> spacing, quote, background_ink, label_background, hidden, monospace, anchor, proximity;
};

// Markup hiding: context classes of the highlighter become text tags, and
// the markup of each construct hides while the cursor is away from it.
// Owned by the view; widgets of hidden regions come from its
// CWidgetPlacement.
class CMarkupPass : public sigc::trackable {
 public:
  CMarkupPass(CNotebook& view, const SMarkupTags& tags);

  // Over a range the highlighter has just marked.
  void RenderPass(Gtk::TextIter start, Gtk::TextIter end);
  // Removes the state of regions that the highlighter no longer marks as
  // they were, and the anchors of regions that are gone.
  void Prune(Gtk::TextIter& start, Gtk::TextIter& end);
  void HideRegion(const Gtk::TextIter& start, const Gtk::TextIter& end);
  void ShowRegion(const Gtk::TextIter& start, const Gtk::TextIter& end);
  bool TagRange(const Gtk::TextIter& position, const Glib::RefPtr<Gtk::TextTag>& tag, Gtk::TextIter& start,
                Gtk::TextIter& end) const;
  // The cursor moved: the region it left hides, the one it entered shows.
  void ScheduleCursorMove();
  void CursorMovePass();
  // Applies or removes a tag, telling the running pass's index.
  void ChangeTag(const Glib::RefPtr<Gtk::TextTag>& tag, const Gtk::TextIter& i, const Gtk::TextIter& j, bool on);

  // The mark stack: positions that must survive a buffer edit.
  void Push(const Gtk::TextIter& position);
  Gtk::TextIter Pop();
  Gtk::TextIter Top() const;

  const SMarkupTags& Tags() const { return tags; }
  // Where the cursor was at the last pass.
  Glib::RefPtr<Gtk::TextMark> LastPosition() const { return last_position; }

 private:
  // Toggle searches of the passes; from one sweep while a rendering pass runs.
  GtkTextTag* ClassTag(const char* contextClass) const;
  bool ForwardToggle(Gtk::TextIter& at, GtkTextTag* tag) const;
  bool BackwardToggle(Gtk::TextIter& at, GtkTextTag* tag) const;
  static bool HasTag(const Gtk::TextIter& at, GtkTextTag* tag);
  template <class Act>
  void Walk(GtkTextTag* tag, Gtk::TextIter i, const Gtk::TextIter& end, Act act);
  void SetTag(const Glib::RefPtr<Gtk::TextTag>& tag, const Gtk::TextIter& i, const Gtk::TextIter& j, bool on);
  bool OnCursorMoveIdle();

  CNotebook& view;
  Glib::RefPtr<Gsv::Buffer> buffer;
  SMarkupTags tags;
  Glib::RefPtr<Gtk::TextMark> last_position;
  std::deque<Glib::RefPtr<Gtk::TextMark>> mark_stack;
  CToggleIndex* toggle_index = nullptr;
};
