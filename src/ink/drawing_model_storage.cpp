// How a drawing model is stored and exported: the storage link with its
// payload, decoded on first use, and the PNG picture.
#include <algorithm>

#include "ink/base64.h"
#include "ink/drawing_model.h"
#include "ink/drawing_payload.h"

namespace {

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::shared_ptr<const std::string> CDrawingModel::SharedLink() {
  if (!stored_link)
    stored_link = std::make_shared<const std::string>("![](ql:" + EncodeDrawingPayload(width, height, strokes) + ")");
  return stored_link;
}

void CDrawingModel::Deserialize(const std::string& payload) {
  pending_payload.clear();
  int32_t w, h;
  if (!DecodeDrawingSize(payload, w, h)) {
    Load(payload);
  } else {
    pending_payload = payload;
    strokes.clear();
    has_selection = false;
    damaged = false;
    ForgetIndex();
    width = w;
    height = h;
    Notify(SDrawingChange{SDrawingChange::LOADED});
  }
  stored_link = std::make_shared<const std::string>("![](ql:" + payload + ")");
}

void CDrawingModel::EnsureLoaded() {
  if (pending_payload.empty()) return;
  std::string payload = std::move(pending_payload);
  pending_payload.clear();
  Load(payload);
}

void CDrawingModel::Load(const std::string& payload) {
  StrokeRecord record;
  damaged = !DecodeDrawingPayload(payload, record);
  strokes = std::move(record.strokes);
  has_selection = false;
  ForgetIndex();
  width = record.width;
  height = record.height;
  if (damaged) {
    // Big enough for a view to show that it is damaged.
    width = std::max(width, 16);
    height = std::max(height, 16);
  }
  SDrawingChange change{SDrawingChange::LOADED};
  change.damaged = damaged;
  Notify(change);
}

std::vector<uint8_t> CDrawingModel::RenderPng() {
  EnsureLoaded();
  // Painted at the drawing's own size, whatever the scale of a screen
  // that shows it.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, std::min(width, kMaxDrawingSide)),
                                                      std::max(1, std::min(height, kMaxDrawingSide)));
  cairo_t* cr = cairo_create(image);
  Render(cr);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  std::vector<uint8_t> png;
  cairo_surface_write_to_png_stream(image, AppendBytes, &png);
  cairo_surface_destroy(image);
  return png;
}

std::string CDrawingModel::RenderPngLink() { return "![](data:image/png;base64," + Base64Encode(RenderPng()) + ")"; }
