#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ink/stroke.h"

// Pen decisions that need no widget: what a motion adds to the stroke,
// what it repaints, whether a gesture goes on, and where a finished stroke
// goes in the text.
namespace pen_rules {

// How the pen's pressure becomes a point's width. PROPORTIONAL is how
// configurations from before the choice existed keep drawing: width =
// stroke width x pressure. The curves keep a floor, so light strokes stay
// visible: width = stroke width x (f + (1 - f) x p^gamma).
enum class EPressureCurve { PROPORTIONAL, LIGHT, MEDIUM, FIRM, FIXED };
constexpr float kPressureFloor = 0.35f;

float PressureWidth(EPressureCurve curve, float strokeWidth, double pressure);
// The configuration's value ("light", "medium", "firm", "fixed"); null,
// the key missing, is PROPORTIONAL; a value it does not know is MEDIUM.
EPressureCurve PressureCurveNamed(const std::string* name);
const char* PressureCurveName(EPressureCurve curve);

// Touch and palm rejection. A pen or eraser in proximity, or gone from
// it less than this long ago, makes every touch a palm.
constexpr int64_t kPalmWindowUs = 500000;
enum class ETouchAction { IGNORE, SCROLL, DRAW };
struct SPenPresence {
  bool in_proximity = false;
  int64_t left_at = INT64_MIN / 2;  // microseconds, when it last left or was last seen
};
// What a touch at `now` (microseconds) does: nothing near a pen, else it
// scrolls, or draws when the finger is switched to draw.
ETouchAction DecideTouch(const SPenPresence& pen, int64_t now, bool fingerDraws);

struct SMotionStep {
  bool drop = false;  // too close to the last point: the point is dropped
  float width = 0;    // of the new point
  float dist = 0;     // from the last point
};

// A pointer at buffer point (bx, by) with the given pressure while `stroke`
// is drawn. Every position arrives while a gesture is down (the toolkit
// merges none), so only points that add nothing are dropped.
SMotionStep DecideMotion(const CStroke& stroke, double bx, double by, float strokeWidth, double pressure,
                         EPressureCurve curve = EPressureCurve::PROPORTIONAL);

// Whether a gesture begun with `button` goes on at an event with `buttons`
// held (bit 0 for button 1). A gesture whose button is up lost its release
// (a grab taken away, an event the toolkit never delivered) and ends.
bool GestureGoesOn(unsigned button, unsigned buttons);

struct SRect {
  int x = 0, y = 0, width = 0, height = 0;
};
// The overlay square to repaint around the newest segment, window coordinates.
SRect SegmentRepaint(double wx, double wy, float dist, float width);

// A box from two corners, as left, right, top, bottom.
struct SBox {
  double left, right, top, bottom;
};
SBox NormalizeBox(double x0, double y0, double x1, double y1);

// Characters as the stroke commit sees them. TEXT also stands for the end
// of the buffer.
enum class ECharKind { TEXT, BLANK, BARE_ANCHOR, DRAWING, WIDGET };
using KindAt = std::function<ECharKind(int offset)>;

inline bool IsBlank(ECharKind kind) { return kind != ECharKind::TEXT; }
inline bool HoldsWidgets(ECharKind kind) { return kind == ECharKind::DRAWING || kind == ECharKind::WIDGET; }

// From the stroke's position back over blanks: the offset of the first
// anchor with widgets met, or -1. `kindAt(offset)` is the character at offset.
int SearchBackward(const KindAt& kindAt, int offset);
// From the stroke's position forward over blanks: the offset of the first
// anchor with widgets met, or -1; `stop` is where the blanks end.
int SearchForward(const KindAt& kindAt, int offset, int length, int& stop);

// Where a new drawing is anchored in the text. A drawing never splits
// markdown: on a line that holds markup (a heading, emphasis, a code span,
// a link, a list, task or quote marker, a fence, a table row), a drawing
// inside the line would cut a construct apart, so it goes before the whole
// line, with a newline after it that moves the line down whole; or after
// the line's end when the stroke starts right of its last character. Plain
// text takes the drawing where the stroke starts, on a line of its own
// when the stroke starts left of that position.
enum class EAnchor {
  AT_POSITION,            // at the position under the stroke's top-left corner
  NEWLINE_BEFORE,         // the same, after a newline inserted there first
  LINE_START_NEWLINE_AFTER,  // at the start of the line, a newline after it
  LINE_END,               // at the end of the line
};
struct SAnchorSite {
  bool line_has_markup = false;
  // The corner lies on the line's last row, right of its last character.
  bool right_of_line_end = false;
  // The corner lies left of the position found for it (in the right half
  // of a character, or left of an indented line's first one).
  bool left_of_position = false;
};
EAnchor PlaceNewDrawing(const SAnchorSite& site);

// Every point lies right of and below (left, top).
bool LiesFrom(const CStroke& stroke, float left, float top);

}  // namespace pen_rules
