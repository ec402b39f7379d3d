#include "app/print/PrintDrawing.h"

uint32_t DrawColorOf(int64_t settingsColor) {
  const auto c = static_cast<uint32_t>(settingsColor);
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

void TPrintDrawing::Clear() {
  Rectangles.clear();
  Lines.clear();
  // Backwards, so the next drawing's first polyline gets this one's first
  // buffer, sized for the same graph.
  for (auto polyline = Polylines.rbegin(); polyline != Polylines.rend(); ++polyline)
    spare_.push_back(std::move(polyline->Points));
  Polylines.clear();
  Texts.clear();
}

TDrawPolyline& TPrintDrawing::AddPolyline(uint32_t color, TDashStyle dash, TDrawRect clip) {
  TDrawPolyline& polyline = Polylines.emplace_back();
  if (!spare_.empty()) {
    polyline.Points = std::move(spare_.back());
    polyline.Points.clear();
    spare_.pop_back();
  }
  polyline.Color = color;
  polyline.Dash = dash;
  polyline.Clip = clip;
  return polyline;
}
