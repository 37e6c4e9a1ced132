#pragma once

#include <gtkmm.h>
#include <gtksourceviewmm.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "document/note_document.h"
#include "drawing/pen_state.h"
#include "editor/listing_languages.h"

class CPenInput;
class IPenEditor;

// The editor: a source view over the open note, with drawings, check
// buttons and images anchored in the text.
class CNotebook : public Gsv::View, private SPenState {
public:
  CNotebook();
  ~CNotebook() override;

  // With `languageNow` false the markdown language is compiled only when
  // the first text comes in, so a window shows before paying for it.
  void Initialise(const std::string& resourcePath, bool useHighlightProxy, bool languageNow = true);
  // The note the view shows: its buffer, change times and read-only state.
  CNoteDocument& Document() { return *document; }
  void SetDocumentDirectory(const std::string& directory);
  const std::string& DocumentDirectory() const;
  void SetTextCursor(const Glib::RefPtr<Gdk::Cursor>& cursor);
  // Counts the times the text was put in anew outside the user's editing
  // (a note loaded, or read again): work asked for on the old text, such
  // as a paste waiting for the clipboard, must not land in the new one.
  unsigned TextGeneration() const { return text_generation; }

  // The light or dark style: the style scheme, the tags' colours and the
  // ink shown on screen follow at once.
  void SetDarkStyle(bool dark);
  bool DarkStyle() const { return dark_style; }

  // Markup hiding switches.
  void EnableFullRendering();
  void DisableFullRendering();
  bool FullRendering() const { return full_rendering; }
  // Searches text from the cursor; selects and shows the match.
  bool Find(const Glib::ustring& text, bool forward, bool skipCurrent);
  // Target of the link at a point in buffer coordinates, or "".
  Glib::ustring LinkAt(int x, int y);

  // Markup hiding (notebook_render.cpp).
  void RenderPass(Gtk::TextIter start, Gtk::TextIter end);
  void Prune(Gtk::TextIter& start, Gtk::TextIter& end);
  void HideRegion(const Gtk::TextIter& start, const Gtk::TextIter& end);
  void ShowRegion(const Gtk::TextIter& start, const Gtk::TextIter& end);
  void RemoveWidgets(const Gtk::TextIter& position);
  bool TagRange(const Gtk::TextIter& position, const Glib::RefPtr<Gtk::TextTag>& tag, Gtk::TextIter& start,
                Gtk::TextIter& end) const;
  void ScheduleCursorMove();
  void CursorMovePass();
  // The mark stack: positions that must survive a buffer edit.
  void Push(const Gtk::TextIter& position);
  Gtk::TextIter Pop();

  // Embedded widgets (notebook_widgets.cpp).
  void PlaceWidget(const std::string& contextClass, const Gtk::TextIter& start, const Gtk::TextIter& end);
  Glib::RefPtr<Gtk::TextTag> RiseTag(int key);
  // Widest an image may be shown without pushing the text sideways; 0
  // while the view has no size.
  int ImageWidthLimit();
  // True when a drawing sits at the position (never a widget region's
  // anchor); the document decides.
  static bool HoldsDrawing(Gtk::TextIter position);
  // Lines within `screens` screens of the visible part of the view; false
  // while it has no size.
  bool NearRange(Gtk::TextIter& start, Gtk::TextIter& end, int screens = 1);
  // Paints rules and code-block frames under the text (widget coordinates),
  // in a blue grey that reads on the light and the dark paper alike.
  void PaintLayer(cairo_t* cr);
  static constexpr double kFrameColour[3] = {0.627, 0.659, 0.75};

  // Code-block languages: the generated language covers the languages
  // that fences in the buffer have named. Makes it cover those the text
  // names, at once.
  void CoverFenceLanguages(const std::string& text) { listing->Cover(text); }
  const std::set<std::string>& ListingLanguages() const { return listing->Languages(); }
  // Where the generated language is written.
  void SetListingRoot(const std::string& root) { listing->SetRoot(root); }

  sigc::signal<void, Glib::ustring>& signal_link_activated() { return link_activated; }
  Glib::RefPtr<Gio::SimpleActionGroup> ActionGroup() { return actions; }
  Glib::RefPtr<Gsv::Buffer> SourceBuffer() { return source_buffer; }
  Glib::RefPtr<Gsv::LanguageManager> LanguageManager() { return listing->Manager(); }

  // Pen input over the text (notebook_hooks.cpp).
  CPenInput& Pen() { return *pen_input; }
  Gtk::DrawingArea& Overlay() { return overlay; }
  // The pen's state: mode of each device, the stroke being drawn, widths.
  SPenState& PenState() { return *this; }
  const SPenState& PenState() const { return *this; }

  // Space left and right of the rules and code-block frames.
  int Margin() const { return margin; }
  void SetMargin(int pixels) { margin = pixels; }
  Glib::RefPtr<Gdk::Cursor> DefaultCursor() const { return default_cursor; }

  // The last key pressed (0 once a pointer press forgets it) and its
  // modifiers; editing aids and the cursor's passes read them.
  guint LastKey() const { return last_key; }
  guint LastKeyState() const { return last_key_state; }
  void SetLastKey(guint key) { last_key = key; }
  void SetLastKeyState(guint state) { last_key_state = state; }
  // Colours the tags take from the view's style, again when it changes.
  void RestyleTags();
  void on_style_updated() override;
  // The tags the passes apply.
  Glib::RefPtr<Gtk::TextTag> HiddenTag() const { return hidden_tag; }
  Glib::RefPtr<Gtk::TextTag> SpacingTag() const { return spacing_tag; }
  Glib::RefPtr<Gtk::TextTag> QuoteTag() const { return quote_tag; }
  Glib::RefPtr<Gtk::TextTag> MonospaceTag() const { return monospace_tag; }
  Glib::RefPtr<Gtk::TextTag> ProximityTag() const { return proximity_tag; }
  // Where the cursor was at the last pass.
  Glib::RefPtr<Gtk::TextMark> LastPosition() const { return last_position; }

protected:
  bool on_event(GdkEvent* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

private:
  void OnAction(const std::string& name, int kind, int value);
  void PatchClass();
  void CreateTags();
  void ConnectSignals();
  void OnSizeAllocate(Gtk::Allocation& allocation);
  bool OnOverlayDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  bool OnButtonPress(GdkEventButton* event);
  bool OnButtonRelease(GdkEventButton* event);
  bool OnMotion(GdkEventMotion* event);
  bool OnGrabBroken(GdkEventGrabBroken* event);
  void OnScaleChanged();
  bool OnPenKey(GdkEventKey* event);
  void ConnectPen();
  void OnInsertText(const Gtk::TextIter& pos, const Glib::ustring& text, int bytes);
  void OnHighlightUpdated(Gtk::TextIter& start, Gtk::TextIter& end);
  bool OnCursorMoveIdle();
  bool CreateAnchor(Glib::RefPtr<Gtk::TextMark> mark);
  void WatchAdjustment();
  void ScheduleWidgetScan();
  bool PlaceNearWidgets();
  void RemoveFarWidgets();
  void OnWidthChanged(int width);
  void RefitImages();
  void EraseAnchorLater(const Gtk::TextIter& position);
  // Toggle searches of the passes; from one sweep while a rendering pass runs.
  GtkTextTag* ClassTag(const char* contextClass) const;
  bool ForwardToggle(Gtk::TextIter& at, GtkTextTag* tag) const;
  bool BackwardToggle(Gtk::TextIter& at, GtkTextTag* tag) const;
  static bool HasTag(const Gtk::TextIter& at, GtkTextTag* tag);
  template <class Act>
  void Walk(GtkTextTag* tag, Gtk::TextIter i, const Gtk::TextIter& end, Act act);
  void SetTag(const Glib::RefPtr<Gtk::TextTag>& tag, const Gtk::TextIter& i, const Gtk::TextIter& j, bool on);
  // Applies or removes a tag, telling the pass's index.
  void ChangeTag(const Glib::RefPtr<Gtk::TextTag>& tag, const Gtk::TextIter& i, const Gtk::TextIter& j, bool on);
  bool EraseStaleAnchor(Glib::RefPtr<Gtk::TextMark> mark);

  sigc::signal<void, Glib::ustring> link_activated;
  Glib::RefPtr<Gio::SimpleActionGroup> actions;
  int margin = 0;
  Glib::RefPtr<Gdk::Cursor> default_cursor, pointer_cursor;
  guint last_key_state = 0;
  guint last_key = 0;
  Glib::RefPtr<Gsv::StyleSchemeManager> schemes;
  bool dark_style = false;
  Glib::RefPtr<Gtk::TextTag> spacing_tag, quote_tag, background_ink_tag, label_background_tag, hidden_tag,
      monospace_tag, anchor_tag;
  std::map<int, Glib::RefPtr<Gtk::TextTag>> rise_tags;
  Glib::RefPtr<Gtk::TextTag> proximity_tag;
  Glib::RefPtr<Gtk::TextMark> last_position;
  std::deque<Glib::RefPtr<Gtk::TextMark>> mark_stack;
  std::unique_ptr<CNoteDocument> document;
  Glib::RefPtr<Gsv::Buffer> source_buffer;
  std::unique_ptr<CListingLanguages> listing;
  Gtk::DrawingArea overlay;
  std::unique_ptr<IPenEditor> pen_editor;
  std::unique_ptr<CPenInput> pen_input;
  bool pen_editing = false;  // a stroke commit changes the text
  unsigned text_generation = 0;
  bool full_rendering = true;
  class CToggleIndex* toggle_index = nullptr;
  std::vector<Glib::RefPtr<Gtk::TextChildAnchor>> placed_anchors;  // with a region's widget
  int fitted_width = 0;
  sigc::connection first_text;
  sigc::connection refit_timer, widget_scan, scroll_watch, extent_watch, adjustment_watch, allocation_watch;

  friend struct CNotebookClassPatch;
  friend class CNotebookPenEditor;
};
