#pragma once

#include <gtkmm.h>
#include <gtksourceviewmm.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/note_document.h"
#include "drawing/pen_state.h"
#include "editor/listing_languages.h"

class CPenInput;
class CMarkupPass;
class CWidgetPlacement;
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

  // Markup hiding, and the widgets shown for hidden regions.
  CMarkupPass& Markup() { return *markup; }
  CWidgetPlacement& Widgets() { return *widgets; }
  // True when a drawing sits at the position (never a widget region's
  // anchor); the document decides.
  static bool HoldsDrawing(Gtk::TextIter position);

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

protected:
  bool on_event(GdkEvent* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

private:
  void OnAction(const std::string& name, int kind, int value);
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
  Glib::RefPtr<Gtk::TextTag> proximity_tag;
  std::unique_ptr<CNoteDocument> document;
  Glib::RefPtr<Gsv::Buffer> source_buffer;
  std::unique_ptr<CListingLanguages> listing;
  Gtk::DrawingArea overlay;
  std::unique_ptr<IPenEditor> pen_editor;
  std::unique_ptr<CPenInput> pen_input;
  bool pen_editing = false;  // a stroke commit changes the text
  unsigned text_generation = 0;
  bool full_rendering = true;
  std::unique_ptr<CWidgetPlacement> widgets;
  std::unique_ptr<CMarkupPass> markup;
  sigc::connection first_text;
  std::vector<sigc::connection> buffer_links;

  friend class CNotebookPenEditor;
};
