#pragma once

// Colours as the screen shows them: the contrast of two colours, and the
// colour a stroke is shown in on a dark background. Components are sRGB
// in 0..1.
namespace shown_colour {

// WCAG's relative luminance, 0 for black to 1 for white.
double RelativeLuminance(double r, double g, double b);
// WCAG's contrast ratio of two luminances, 1 to 21.
double ContrastRatio(double luminanceA, double luminanceB);

// Strokes darker than this are lightened on a dark background.
constexpr double kDarkInkLuminance = 0.25;

// The colour a stroke of colour `stored` (red, green, blue, alpha) is
// painted in on screen. On a dark background a dark stroke is shown with
// its lightness inverted and its hue and saturation kept, so black ink
// reads as white; a colour that is already light, or any colour on a light
// background, is shown as stored. Alpha is kept. Only the screen uses this:
// the note, the clipboard and exports keep the stored colour.
void ShownInk(const float stored[4], bool darkBackground, float shown[4]);

}  // namespace shown_colour
