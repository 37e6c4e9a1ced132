#include <glib/gi18n.h>

#include "app/main_window.h"

#include "app/app_identity.h"
#include "app/preferences_dialog.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>

// The construction order matters: paths before configuration, the editor
// before the tree, the toolbar before the colour rules.
CMainWindow::CMainWindow(const Glib::RefPtr<Gtk::Application>& application) {
  set_application(application);
  DetectPaths();
  LoadConfig();
  std::printf("Active notes path: %s\n\n", config["base_path"].asCString());
  std::fflush(stdout);

  // Before any icon is looked up: a changed search path makes the theme
  // read its folders again.
  Gtk::IconTheme::get_default()->append_search_path(resource_path + "/data/icons");
  notebook.Initialise(resource_path, config["use_highlight_proxy"].asBool(), false);
  notebook.PenState().pressure_curve = PressureCurveOf(config);
  // Later changes of the configuration's base wait for the next start.
  notes_base = config["base_path"].asString();
  saver = std::make_unique<CNoteSaver>(notebook.Document(), notes_base, clock);
  // Before a note's text comes in: its images are found from its folder.
  notebook.Document().signal_loading().connect([this]() { notebook.SetDocumentDirectory(NoteFolder(saver->NotePath())); });
  notebook.Document().signal_renamed().connect(sigc::mem_fun(*this, &CMainWindow::FollowRename));
  navigation.SetBasePath(notes_base);
  current_note_path = config["active_document"].asString();

  set_border_width(0);
  set_default_size(900, 600);

  FcConfigAppFontAddDir(FcConfigGetCurrent(),
                        reinterpret_cast<const FcChar8*>((resource_path + "/data/fonts").c_str()));
  style = std::make_unique<CWindowStyle>(*this, resource_path, config, [this](bool dark) {
    notebook.SetDarkStyle(dark);
    if (pen_toolbar.HasColorRules()) WriteColorRules();
  });
  style->Start();
  auto css = style->Provider();

  get_style_context()->add_class("quillon");
  override_background_color(Gdk::RGBA("rgba(0,0,0,0)"), Gtk::STATE_FLAG_NORMAL);
  if (auto visual = get_screen()->get_rgba_visual()) gtk_widget_set_visual(GTK_WIDGET(gobj()), visual->gobj());

  // Our own icon, found in the theme once installed and in data/icons
  // when run from the tree.
  set_icon_name(kApplicationId);
  CWindowMenu::SHooks menuHooks;
  menuHooks.preferences = [this]() { OpenPreferences(); };
  menuHooks.toggle_sidebar = [this]() { OnAction("toggle-sidebar", 4, 1); };
  menuHooks.toggle_rendering = [this]() { OnAction("toggle-markdown-rendering", 5, 1); };
  menu.Build(export_ui.Item(), std::move(menuHooks), [this](Gtk::Menu& entries) { shortcuts.AddToMenu(entries); });
  use_headerbar = config["use_headerbar"].asBool();
  if (use_headerbar) menu.UseHeaderBar(*this);

  // The notes base is read once the window and its note are shown.
  navigation.Attach(this, &tree_view, false);
  tree_view.get_style_context()->add_class("sidebar");
  tree_view.get_style_context()->add_class("nemo-window");
  sidebar.add(tree_view);
  sidebar.set_size_request(200, -1);
  main_box.pack_start(sidebar, false, false);

  get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  tree_view.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  source_buffer = notebook.SourceBuffer();
  notebook.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  notebook.set_name("mainView");
  editor_scroll.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  editor_scroll.set_name("mainViewScroll");
  editor_scroll.add(notebook);
  notebook.SetMargin(32);
  notebook.set_left_margin(32);

  notebook.signal_link_activated().connect(sigc::mem_fun(*this, &CMainWindow::OnLinkActivated));

  CSaverBars::SHooks hooks;
  hooks.open_note = [this]() { return open_note_path; };
  hooks.save = [this]() { SaveDocument(); };
  hooks.open_copy = [this](const std::string& copy) {
    if (!OpenDocument(copy)) return false;
    navigation.SelectPath(copy);
    return true;
  };
  // Once: a listed copy is left alone.
  hooks.copy_made = [this](const std::string& copy) { navigation.ShowNewNote(copy); };
  bars = std::make_unique<CSaverBars>(*this, *saver, editor_column, std::move(hooks));
  editor_column.pack_start(note_export.Bar(), false, false);
  editor_column.pack_start(editor_scroll, true, true);
  ConnectSearch();
  search_bar.add(search_entry);
  editor_column.pack_start(search_bar, false, false);
  main_box.pack_start(editor_column, true, true);

  pen_toolbar.Build(resource_path);
  shortcuts.Install(*this, pen_toolbar.Builder(), resource_path);
  insert_action_group("notebook", notebook.ActionGroup());
  WriteColorRules();
  main_box.pack_end(*pen_toolbar.Toolbar(), false, false);

  OnAction("color1", 0, 1);

  const char* windowActions[] = {"next-note", "prev-note", "show-find"};
  for (int kind = 1; kind <= 3; ++kind) {
    std::string name = windowActions[kind - 1];
    notebook.ActionGroup()->add_action(name, [this, name, kind]() { OnAction(name, kind, 1); });
  }

  if (!use_headerbar) {
    menu.PackMenuBar(outer_box);
    outer_box.pack_start(main_box, true, true);
    add(outer_box);
  } else {
    add(main_box);
  }
  BuildFind(css);
  show_all();

  // Binding the mode buttons to their actions leaves another button of the
  // group active; show the text mode, which is where every device starts.
  if (auto* text = dynamic_cast<Gtk::ToggleToolButton*>(ToolbarBuilder()->get_object("text").get()))
    text->set_active(true);
  if (auto* medium = dynamic_cast<Gtk::RadioToolButton*>(ToolbarBuilder()->get_object("medium").get())) {
    medium->set_active(false);
    medium->set_active(true);
  }

  // First paint first: the note loads after the window's first frame (a
  // window manager may map the window well after it is shown), or after
  // half a second if it is never drawn; unless something opened a note
  // before that. A window closed sooner still names it.
  config["active_document"] = current_note_path;
  first_note = current_note_path;
  // The keyboard is the editor's from the start (not the first row of the
  // tree), and nothing lands in the empty buffer before the note replaces it.
  notebook.set_editable(false);
  notebook.grab_focus();
  first_drawn = signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        first_drawn.disconnect();
        first_open.disconnect();
        // The sidebar's read goes on meanwhile, on a thread of its own.
        navigation.ReadTopLevelAhead();
        first_open = Glib::signal_idle().connect(sigc::mem_fun(*this, &CMainWindow::OpenFirstNote));
        return false;
      },
      true);
  first_open = Glib::signal_timeout().connect(sigc::mem_fun(*this, &CMainWindow::OpenFirstNote), 500);

  close_connection = signal_delete_event().connect(sigc::mem_fun(*this, &CMainWindow::OnDelete), true);
  // Keys are seen before the window hands them on: they tell when the user
  // pauses, and those typed before the first note is shown wait for it.
  signal_key_press_event().connect(sigc::mem_fun(*this, &CMainWindow::OnKeyEvent), false);
  signal_key_release_event().connect(sigc::mem_fun(*this, &CMainWindow::OnKeyEvent), false);
  notebook.signal_event().connect(
      [this](GdkEvent* event) {
        if (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE || event->type == GDK_TOUCH_BEGIN ||
            event->type == GDK_TOUCH_END)
          notebook.Document().NoteInput(g_get_monotonic_time());
        return false;
      },
      false);
  signal_motion_notify_event().connect(sigc::mem_fun(pen_toolbar, &CPenToolbar::OnPenDevice), false);
  add_events(Gdk::POINTER_MOTION_MASK);
  autosave_connection = Glib::signal_timeout().connect(
      [this]() {
        AutosaveTick(clock.Now());
        return true;
      },
      5000, Glib::PRIORITY_LOW);
}

bool CMainWindow::OpenFirstNote() {
  first_drawn.disconnect();
  if (open_note_path.empty() && current_note_path == first_note) OpenDocument(first_note);
  if (early_keys.Holding()) early_keys.HandOnSoon();
  // The sidebar fills right after; a large notes base takes a moment to read.
  tree_load.disconnect();
  tree_load = Glib::signal_idle().connect([this]() {
    navigation.LoadTopLevel();
    finder->StartIndex();
    return false;
  });
  return false;
}

bool CMainWindow::OnKeyEvent(GdkEventKey* event) {
  if (early_keys.Replaying()) return false;
  notebook.Document().NoteInput(g_get_monotonic_time());
  return early_keys.Hold(event);
}

CMainWindow::~CMainWindow() {
  style.reset();
  navigation.SetObserver(nullptr);
  finder.reset();
  first_drawn.disconnect();
  first_open.disconnect();
  tree_load.disconnect();
  autosave_connection.disconnect();
  close_connection.disconnect();
}
