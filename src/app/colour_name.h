#pragma once

#include <string>

// What a pen colour is called, for screen readers and tooltips: the name of
// the nearest of a few everyday colours ("Black", "Blue", ...), or "Custom
// colour" when none is close. Components run from 0 to 1. The name is
// English, marked for translation: the window shows _(name).
std::string ColourName(double red, double green, double blue);
