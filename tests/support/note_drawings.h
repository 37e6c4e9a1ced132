// The drawings a saved note holds, decoded from its links.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ink/drawing_payload.h"
#include "ink/stroke.h"
#include "ink/stroke_record.h"

// The drawings of a note, in order, at most `most` of them; every link
// must decode.
inline std::vector<StrokeRecord> DrawingsOf(const std::string& note, size_t most = SIZE_MAX) {
  std::vector<StrokeRecord> drawings;
  for (size_t at = note.find("![](ql:"); at != std::string::npos && drawings.size() < most;
       at = note.find("![](ql:", at + 1)) {
    size_t end = note.find(')', at);
    StrokeRecord record;
    EXPECT_TRUE(DecodeDrawingPayload(note.substr(at + 7, end - at - 7), record));
    drawings.push_back(record);
  }
  return drawings;
}

// A straight opaque stroke two pixels wide, from one point to another.
inline CStroke StraightStroke(float x0, float y0, float x1, float y1) {
  CStroke stroke;
  stroke.color[3] = 1;
  stroke.Append(x0, y0, 2);
  stroke.Append(x1, y1, 2);
  return stroke;
}

// Every drawing's strokes in a note, in order.
inline std::vector<CStroke> StrokesOf(const std::string& note) {
  std::vector<CStroke> strokes;
  for (const StrokeRecord& record : DrawingsOf(note))
    strokes.insert(strokes.end(), record.strokes.begin(), record.strokes.end());
  return strokes;
}
