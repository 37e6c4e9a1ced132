// Finding notes: the window places the finder's widgets and actions.
#include "app/main_window.h"

namespace {

void AddStyle(Gtk::Widget& widget, const Glib::RefPtr<Gtk::CssProvider>& style) {
  widget.get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
    container->forall([&style](Gtk::Widget& child) { AddStyle(child, style); });
}

}  // namespace

void CMainWindow::BuildFind(const Glib::RefPtr<Gtk::CssProvider>& style) {
  finder = std::make_unique<CNoteFinder>(
      *this, SFinderPlaces{*this, notebook, navigation, sidebar, HideSidebarItem(), editor_column, config},
      notes_base);
  navigation.SetObserver(finder.get());
  // What reaches the disk is indexed at once, conflict copies included.
  notebook.Document().signal_saved().connect([this](const std::string& note) { finder->NoteWritten(note); });
  saver->signal_copy_saved().connect([this](const std::string& copy) { finder->NoteWritten(copy); });
  finder->AddActions(notebook.ActionGroup(), get_application());
  finder->AddMenuItems(menu.Menu());

  CSearchView& search = finder->SearchView();
  AddStyle(search, style);
  main_box.pack_start(search, false, false);
  main_box.reorder_child(search, 1);  // where the sidebar is

  // Above the editor, with the other bars.
  int position = 0;
  for (auto* child : editor_column.get_children()) {
    if (child == &editor_scroll) break;
    ++position;
  }
  editor_column.pack_start(finder->MissingLinkBar(), false, false);
  editor_column.reorder_child(finder->MissingLinkBar(), position);

  if (use_headerbar)
    HeaderBar().pack_end(finder->Backlinks().HeaderBarButton());
  else
    MenuBar().append(finder->Backlinks().MenuBarItem());
}
