// Opening notes at a place: a search result, a backlink, a clicked link.
#include <glib.h>

#include <cstdio>

#include "document/note_link.h"
#include "editor/markup_pass.h"
#include "editor/notebook.h"
#include "find/match_locator.h"
#include "find/note_finder.h"
#include "tree/navigation_view.h"
#include "tree/tree_rules.h"

bool CNoteFinder::OpenAt(const std::string& notePath, const note_lines::SLineMatch& match) {
  // Gone since it was found: the open note stays, and the results follow.
  if (!g_file_test((places.tree.BasePath() + notePath).c_str(), G_FILE_TEST_IS_REGULAR)) {
    OnIndexChanged();
    return false;
  }
  if (notePath != host.OpenNotePath() && !host.OpenNote(notePath)) return false;
  if (host.OpenNotePath() != notePath) return false;  // it could not be read
  places.tree.SelectPath(notePath);
  CNotebook& editor = places.editor;
  auto buffer = editor.SourceBuffer();
  Gtk::TextIter from, to;
  if (match.line > 0 && match_locator::Locate(buffer, match, from, to))
    buffer->select_range(from, to);
  else
    buffer->place_cursor(buffer->begin());
  editor.Markup().ScheduleCursorMove();
  // By the mark, which waits for the line heights; a note just loaded
  // drops that wait, so once more when the loop is idle.
  editor.scroll_to(buffer->get_insert(), 0.1, 0.5, 0.3);
  scroll_later.disconnect();
  scroll_later = Glib::signal_idle().connect([this]() {
    places.editor.scroll_to(places.editor.SourceBuffer()->get_insert(), 0.1, 0.5, 0.3);
    return false;
  });
  if (editor.get_can_focus()) editor.grab_focus();
  return true;
}

void CNoteFinder::FollowLink(const std::string& target) {
  const note_link::STarget linked = note_link::Interpret(host.OpenNotePath(), target);
  switch (linked.kind) {
    case note_link::STarget::kNothing:
      return;
    case note_link::STarget::kUri: {
      GError* error = nullptr;
      gtk_show_uri_on_window(places.window.gobj(), target.c_str(), GDK_CURRENT_TIME, &error);
      if (error) g_error_free(error);  // no application for it: nothing to do
      return;
    }
    case note_link::STarget::kOutside:
      std::fprintf(stderr, "INFO: Not opening %s: it leads outside the notes folder.\n", target.c_str());
      missing_link_bar.ShowOutside(target);
      return;
    case note_link::STarget::kNote:
      break;
  }
  const std::string& path = linked.path;
  if (target[0] != '/') {
    std::printf("resolved to: %s\n", path.c_str());
    std::fflush(stdout);
  }
  const std::string file = places.tree.BasePath() + path;
  if (g_file_test(file.c_str(), G_FILE_TEST_IS_DIR)) {
    // A folder: shown in the tree, and the note stays.
    missing_link_bar.hide();
    places.tree.SelectPath(path);
    return;
  }
  if (!g_file_test(file.c_str(), G_FILE_TEST_EXISTS)) {
    // Offered only where the tree would make it: a note's name, no dot
    // entry on the way.
    missing_link_bar.ShowMissing(path, IsNoteName(path.substr(path.rfind('/') + 1)) &&
                                           path.find("/.") == std::string::npos);
    return;
  }
  if (host.OpenNote(path)) places.tree.SelectPath(path);
}
