#pragma once

#include <gtkmm/textbuffer.h>

#include "index/note_lines.h"

// Finds a search result in the editor's buffer. A result comes from the
// note's file; the buffer may hold edits not yet saved, with lines added
// or removed above the match, and shows drawings as single anchors where
// the file has their long storage links.
namespace match_locator {

// The buffer line (from 0) whose text, as search shows lines, is
// `shownText`: `line` itself when it is, else the nearest such line; -1
// when there is none.
int FindLine(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const std::string& shownText, int line);

// The buffer range of bytes [start, end) of buffer line `line` as the
// note's file writes it. False when the range does not fit the line.
bool SourceRange(const Glib::RefPtr<Gtk::TextBuffer>& buffer, int line, size_t start, size_t end,
                 Gtk::TextIter& from, Gtk::TextIter& to);

// Both: where a result's first match is in the buffer now. Without a
// range (a line that holds a link, say) the range is the whole line.
bool Locate(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const note_lines::SLineMatch& match, Gtk::TextIter& from,
            Gtk::TextIter& to);

}  // namespace match_locator
