#include <glib/gi18n.h>

#include "app/main_window.h"

#include "app/app_identity.h"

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
  ApplyPressureCurve();
  // Later changes of the configuration's base wait for the next start.
  notes_base = config["base_path"].asString();
  saver = std::make_unique<CNoteSaver>(notebook.Document(), notes_base, clock);
  // Before a note's text comes in: its images are found from its folder.
  notebook.Document().signal_loading().connect([this]() { notebook.SetDocumentDirectory(NoteFolder(saver->NotePath())); });
  navigation.SetBasePath(notes_base);
  current_note_path = config["active_document"].asString();

  set_border_width(0);
  set_default_size(900, 600);

  FcConfigAppFontAddDir(FcConfigGetCurrent(),
                        reinterpret_cast<const FcChar8*>((resource_path + "/data/fonts").c_str()));
  auto style = style_provider = Gtk::CssProvider::create();
  BuildStyle();

  get_style_context()->add_class("quillon");
  override_background_color(Gdk::RGBA("rgba(0,0,0,0)"), Gtk::STATE_FLAG_NORMAL);
  if (auto visual = get_screen()->get_rgba_visual()) gtk_widget_set_visual(GTK_WIDGET(gobj()), visual->gobj());

  // Our own icon, found in the theme once installed and in data/icons
  // when run from the tree.
  set_icon_name(kApplicationId);
  BuildMenu();
  use_headerbar = config["use_headerbar"].asBool();
  if (use_headerbar) BuildHeaderBar();

  // The notes base is read once the window and its note are shown.
  navigation.Attach(this, &tree_view, false);
  tree_view.get_style_context()->add_class("sidebar");
  tree_view.get_style_context()->add_class("nemo-window");
  sidebar.add(tree_view);
  sidebar.set_size_request(200, -1);
  main_box.pack_start(sidebar, false, false);

  get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  tree_view.get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  auto display = Gdk::Display::get_default();
  const char* cursorNames[] = {"default", "text", "cell", "cross"};
  for (int i = 0; i < 4; ++i) pen_cursors[i] = Gdk::Cursor::create(display, cursorNames[i]);

  source_buffer = notebook.SourceBuffer();
  notebook.get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  notebook.set_name("mainView");
  editor_scroll.get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  editor_scroll.set_name("mainViewScroll");
  editor_scroll.add(notebook);
  notebook.margin = 32;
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

  BuildToolbar();
  shortcuts.Install(*this, toolbar_builder, resource_path);
  insert_action_group("notebook", notebook.ActionGroup());
  WriteColorRules();
  main_box.pack_end(*toolbar, false, false);

  OnAction("color1", 0, 1);

  const char* windowActions[] = {"next-note", "prev-note", "show-find"};
  for (int kind = 1; kind <= 3; ++kind) {
    std::string name = windowActions[kind - 1];
    notebook.ActionGroup()->add_action(name, [this, name, kind]() { OnAction(name, kind, 1); });
  }

  if (!use_headerbar) {
    view_item.set_submenu(app_menu);
    menu_bar.append(view_item);
    outer_box.pack_start(menu_bar, false, false);
    outer_box.pack_start(main_box, true, true);
    add(outer_box);
  } else {
    add(main_box);
  }
  BuildFind(style);
  show_all();

  // Binding the mode buttons to their actions leaves another button of the
  // group active; show the text mode, which is where every device starts.
  if (auto* text = dynamic_cast<Gtk::ToggleToolButton*>(toolbar_builder->get_object("text").get()))
    text->set_active(true);
  if (auto* medium = dynamic_cast<Gtk::RadioToolButton*>(toolbar_builder->get_object("medium").get())) {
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
  signal_motion_notify_event().connect(sigc::mem_fun(*this, &CMainWindow::OnPenDevice), false);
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
  if (holding_keys) HandOnEarlyKeys();
  // The sidebar fills right after; a large notes base takes a moment to read.
  tree_load.disconnect();
  tree_load = Glib::signal_idle().connect([this]() {
    navigation.LoadTopLevel();
    finder->StartIndex();
    return false;
  });
  return false;
}

void CMainWindow::HandOnEarlyKeys() {
  // Next, before the work that follows a note's arrival: keys that come
  // meanwhile still queue behind the held ones.
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &CMainWindow::ReleaseEarlyKeys), Glib::PRIORITY_DEFAULT);
}

bool CMainWindow::OnKeyEvent(GdkEventKey* event) {
  if (replaying_keys) return false;
  notebook.Document().NoteInput(g_get_monotonic_time());
  if (!holding_keys) return false;
  early_keys.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
  return true;
}

void CMainWindow::ReleaseEarlyKeys() {
  if (!holding_keys) return;
  // In the order typed, as if they came now.
  replaying_keys = true;
  for (size_t i = 0; i < early_keys.size(); ++i) gtk_main_do_event(early_keys[i]);
  replaying_keys = false;
  for (GdkEvent* event : early_keys) gdk_event_free(event);
  early_keys.clear();
  holding_keys = false;
}

CMainWindow::~CMainWindow() {
  theme_watch.disconnect();
  portal.reset();
  if (screen_style) Gtk::StyleContext::remove_provider_for_screen(get_screen(), screen_style);
  navigation.SetObserver(nullptr);
  finder.reset();
  first_drawn.disconnect();
  first_open.disconnect();
  tree_load.disconnect();
  autosave_connection.disconnect();
  for (GdkEvent* event : early_keys) gdk_event_free(event);
  close_connection.disconnect();
  // A menu item destroys its submenu with itself; the menu is a member
  // that outlives the item, so take it back first.
  if (view_item.get_submenu()) view_item.unset_submenu();
  if (menu_button.get_popup()) menu_button.unset_popup();
}

void CMainWindow::BuildMenu() {
  preferences_item.signal_activate().connect(sigc::mem_fun(*this, &CMainWindow::OpenPreferences));
  export_item.signal_activate().connect(sigc::mem_fun(*this, &CMainWindow::ExportCurrent));
  // One PDF run at a time.
  note_export.signal_finished().connect([this]() { export_item.set_sensitive(true); });
  app_menu.append(preferences_item);
  app_menu.append(export_item);
  app_menu.append(separator_item);
  hide_sidebar_item.set_active(false);
  hide_sidebar_item.signal_toggled().connect([this]() { OnAction("toggle-sidebar", 4, 1); });
  app_menu.append(hide_sidebar_item);
  full_rendering_item.set_active(true);
  full_rendering_item.signal_toggled().connect([this]() { OnAction("toggle-markdown-rendering", 5, 1); });
  app_menu.append(full_rendering_item);
  shortcuts.AddToMenu(app_menu);
  app_menu.show_all();
}

void CMainWindow::BuildHeaderBar() {
  header_bar.set_show_close_button(true);
  header_bar.set_title("Quillon");
  menu_button.set_image_from_icon_name("open-menu-symbolic", Gtk::ICON_SIZE_BUTTON);
  menu_button.set_popup(app_menu);
  menu_button.set_tooltip_text(_("Menu"));
  get_style_context()->add_class("csd");
  header_bar.pack_start(menu_button);
  set_titlebar(header_bar);
}
