#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <string>

// What a screen reader says of a drawing: "Drawing with 12 strokes".
std::string DrawingDescription(size_t strokes);

// Makes the drawing widget's class show its widgets to screen readers as
// images whose description counts their strokes. The count is taken when
// a screen reader asks, so drawings nobody reads are never decoded for it.
void ExposeDrawingsAsImages(GtkWidget* drawing);

// Tells a screen reader that reads the drawing that its strokes changed.
void DrawingStrokesChanged(GtkWidget* drawing);
