/*
 * Turns a list of strokes into the word-by-word record and back. Both directions go through
 * CopyWords, which copies 32-bit words and swaps their bytes on big-endian hosts, so the record is
 * little-endian on every host. Writer writes into a buffer sized beforehand by StrokeRecordSize.
 * Reader counts the words left, and ReadStrokeRecord checks every count against that before
 * reading.
 */
#include "ink/stroke_record.h"

#include <cstring>

namespace {

static_assert(sizeof(float) == 4, "the record stores float32");

bool IsLittleEndian() {
  const uint16_t probe = 1;
  uint8_t first;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
uint32_t Swap(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24); }

// Copies count words, swapping on big-endian hosts.
void CopyWords(void* to, const void* from, size_t count) {
  // The swap works on the destination, so the source is never changed.
  std::memcpy(to, from, count * 4);
  if (IsLittleEndian()) return;
  auto* w = static_cast<uint32_t*>(to);
  for (size_t i = 0; i < count; ++i) w[i] = Swap(w[i]);
}

class Writer {
public:
  // No bounds are checked: the buffer must already hold every word written.
  explicit Writer(uint8_t* out) : at(out) {}
  void Words(const void* from, size_t count) {
    CopyWords(at, from, count);
    at += count * 4;
  }
  void Int(int32_t v) { Words(&v, 1); }

private:
  uint8_t* at;
};

class Reader {
public:
  // A trailing partial word is not counted.
  Reader(const uint8_t* data, size_t size) : at(data), words_left(size / 4) {}
  size_t WordsLeft() const { return words_left; }
  void Words(void* to, size_t count) {
    CopyWords(to, at, count);
    at += count * 4;
    words_left -= count;
  }
  int32_t Int() {
    int32_t v;
    Words(&v, 1);
    return v;
  }
  void Floats(std::vector<float>& to, size_t count) {
    to.resize(count);
    Words(to.data(), count);
  }

private:
  const uint8_t* at;
  size_t words_left;
};

}  // namespace

size_t StrokeRecordSize(const std::vector<CStroke>& strokes) {
  size_t words = 3;
  // Three header words, then per stroke four colour words, one count and 3n floats: one stroke of
  // 2 points gives 3 + 5 + 6 = 14 words, 56 bytes.
  for (const CStroke& s : strokes) words += 5 + 3 * s.xcoords.size();
  return words * 4;
}

std::vector<uint8_t> WriteStrokeRecord(int32_t width, int32_t height, const std::vector<CStroke>& strokes) {
  std::vector<uint8_t> out(StrokeRecordSize(strokes));
  Writer w(out.data());
  w.Int(width);
  w.Int(height);
  w.Int(static_cast<int32_t>(strokes.size()));
  for (const CStroke& s : strokes) {
    size_t n = s.xcoords.size();
    w.Words(s.color, 4);
    w.Int(static_cast<int32_t>(n));
    w.Words(s.xcoords.data(), n);
    w.Words(s.ycoords.data(), n);
    w.Words(s.widths.data(), n);
  }
  return out;
}

bool ReadStrokeRecord(const uint8_t* data, size_t size, StrokeRecord& out) {
  out = StrokeRecord();
  if (size < 12) return false;
  Reader r(data, size);
  out.width = r.Int();
  out.height = r.Int();
  // A negative count turns into a large unsigned one; the loop then stops at the first stroke the
  // remaining words cannot hold.
  uint32_t count = static_cast<uint32_t>(r.Int());
  // No reservation from the count: it is only trusted as far as the data goes.
  for (uint32_t i = 0; i < count; ++i) {
    if (r.WordsLeft() < 5) return false;
    CStroke s;
    r.Words(s.color, 4);
    int32_t n = r.Int();
    // Taken in 64 bits so a large n cannot wrap around.
    if (n < 1 || static_cast<uint64_t>(n) * 3 > r.WordsLeft()) return false;
    r.Floats(s.xcoords, n);
    r.Floats(s.ycoords, n);
    r.Floats(s.widths, n);
    out.strokes.push_back(std::move(s));
  }
  // Every word must be used, and no partial word may trail them.
  return r.WordsLeft() == 0 && size % 4 == 0;
}
