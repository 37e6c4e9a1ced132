#pragma once

#include <gtkmm.h>
#include <gtksourceviewmm.h>

#include <map>
#include <string>
#include <vector>

class CNotebook;

// The check buttons and images shown in place of hidden regions: placing
// them at their anchors near the visible part of the view, removing them
// far from it, and making images again for a new width. Owned by the view.
class CWidgetPlacement : public sigc::trackable {
 public:
  explicit CWidgetPlacement(CNotebook& view);
  ~CWidgetPlacement();

  // Follows the view's scrolling and size from now on.
  void Watch();
  void PlaceWidget(const std::string& contextClass, const Gtk::TextIter& start, const Gtk::TextIter& end);
  // Takes a region's widget away; its anchor stays, hidden.
  void RemoveWidgets(const Gtk::TextIter& position);
  // Erases a region's anchor at idle time, if it is stale by then.
  void EraseAnchorLater(const Gtk::TextIter& position);
  Glib::RefPtr<Gtk::TextTag> RiseTag(int key);
  // Widest an image may be shown without pushing the text sideways; 0
  // while the view has no size.
  int ImageWidthLimit();
  // Lines within `screens` screens of the visible part of the view; false
  // while it has no size.
  bool NearRange(Gtk::TextIter& start, Gtk::TextIter& end, int screens = 1);
  void ScheduleWidgetScan();
  void OnWidthChanged(int width);

 private:
  bool CreateAnchor(Glib::RefPtr<Gtk::TextMark> mark);
  bool EraseStaleAnchor(Glib::RefPtr<Gtk::TextMark> mark);
  void WatchAdjustment();
  bool PlaceNearWidgets();
  void RemoveFarWidgets();
  void RefitImages();

  CNotebook& view;
  Glib::RefPtr<Gsv::Buffer> buffer;
  std::map<int, Glib::RefPtr<Gtk::TextTag>> rise_tags;
  std::vector<Glib::RefPtr<Gtk::TextChildAnchor>> placed_anchors;  // with a region's widget
  int fitted_width = 0;
  sigc::connection refit_timer, widget_scan, scroll_watch, extent_watch, adjustment_watch, allocation_watch;
};
