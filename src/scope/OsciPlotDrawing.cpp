// The plot's drawing: frame, dotted grid, labels per division, the graphs
// (envelopes where samples crowd), the cursors with their readout and the
// zoom rectangle; and the same for a printed page.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "scope/OsciPlot.h"
#include "scope/PlotEnvelope.h"

namespace {

constexpr uint32_t kFrameColor = 0x000000;
constexpr uint32_t kGridColor = 0xA0A0A0;
constexpr uint32_t kCursorColor = 0x800080;
constexpr uint32_t kBandColor = 0x404040;
constexpr uint32_t kReadoutBackground = 0xFFFFFF;
// Print labels are 2.5 mm high.
constexpr double kPrintText = 250.0;

}  // namespace

// Formats an axis value with one decimal more than the step's leading digit needs, then drops
// trailing zeros. With step 0.25, floor(log10 0.25) is -1, so 2 decimals: 1.5 gives "1.50" and
// then "1.5". With step 5 there is 1 decimal: 10 gives "10.0" and then "10". A step of 0, a step
// below 1e-6, a non-finite step or a value of 1e7 or more falls back to 6 significant digits.
std::string AxisLabel(double value, double step) {
  // One decimal below the step's first digit; locale-independent.
  step = std::abs(step);
  // Sums such as Start + i * DivWidth can land a hair off zero, for example 1e-17 with step 0.1,
  // and would print as a tiny number. Such values are snapped to 0. With step 0 the bound is 0, so
  // nothing is snapped.
  if (value != 0 && std::abs(value) < step * 1e-9) value = 0;
  char text[64];
  std::to_chars_result result{};
  if (step >= 1e-6 && std::isfinite(step) && std::abs(value) < 1e7) {
    // The count is clamped to 0..9. For step 1000, 1 - 3 = -2 becomes 0 decimals, which gives
    // plain integers.
    const int decimals = std::clamp(1 - static_cast<int>(std::floor(std::log10(step))), 0, 9);
    result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // Zeros are stripped only when a decimal point was written. Otherwise "1000" would lose its
    // zeros and read "1".
    if (decimals > 0) {
      while (result.ptr[-1] == '0') --result.ptr;
      if (result.ptr[-1] == '.') --result.ptr;
    }
  } else {
    result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  }
  std::string label(text, result.ptr);
  // Rounding a small negative value, such as -0.001 to one decimal, leaves "-0.0". Stripping turns
  // that into "-0", which is shown as "0".
  return label == "-0" ? "0" : label;
}

// Builds the readout text for the cursors' current positions.
std::vector<std::string> TOsciPlot::ReadoutLines() const { return ReadoutLines(Readout()); }

std::vector<std::string> TOsciPlot::ReadoutLines(const TCursorReadout& readout) const {
  const std::string unit = AxisX().Unit;
  std::vector<std::string> lines;
  // Step 0 makes every readout number use the 6-significant-digit form, whatever the axis scale.
  const auto label = [](double value) { return AxisLabel(value, 0); };
  lines.push_back("t1: " + label(readout.Time[0]) + " " + unit + "   t2: " + label(readout.Time[1]) + " " + unit);
  std::string delta = "dt: " + label(readout.DeltaTime) + " " + unit;
  // The reciprocal appears only when the readout marks it valid.
  if (readout.HasFrequency) delta += "   1/dt: " + label(readout.Frequency) + " Hz";
  lines.push_back(delta);
  for (const TCursorReadout::TChannel& channel : readout.Channels) {
    const std::string channelUnit = AxisY(channel.Graph).Unit;
    const std::string suffix = channelUnit.empty() ? "" : " " + channelUnit;
    lines.push_back("Y" + std::to_string(channel.Graph + 1) + ": " + label(channel.Value[0]) + suffix + " / " +
                    label(channel.Value[1]) + suffix + "   diff: " + label(channel.Delta) + suffix);
  }
  return lines;
}

// Fills the drawing from scratch for the given size and text size. Grid lines, the frame, the
// labels, the graphs, the cursors and any zoom rectangle each go to the drawing's lists.
void TOsciPlot::Render(TPrintDrawing& drawing, double width, double height, double textSize) const {
  drawing.Clear();
  drawing.Width = width;
  drawing.Height = height;
  const TPlotMapping map = Mapping(width, height, textSize);
  const TDrawRect& area = map.Area;
  // Only the inner division lines are dotted. Index 0 and the last index coincide with the frame
  // edges, which the solid frame rectangle draws.
  for (int i = 1; i < map.Horizontal.Divisions; ++i) {
    const double x = area.X + area.Width * i / map.Horizontal.Divisions;
    drawing.Lines.push_back({{x, area.Y}, {x, area.Bottom()}, kGridColor, TDashStyle::Dot});
  }
  // Every y axis shares kValueDivisions horizontal grid lines, so the grid does not depend on any
  // one graph's scale.
  for (int i = 1; i < kValueDivisions; ++i) {
    const double y = area.Y + area.Height * i / kValueDivisions;
    drawing.Lines.push_back({{area.X, y}, {area.Right(), y}, kGridColor, TDashStyle::Dot});
  }
  drawing.Rectangles.push_back({area, kFrameColor});
  RenderLabels(drawing, map, textSize);
  RenderGraphs(drawing, map);
  RenderCursors(drawing, map, textSize);
  const TDrawRect band = RubberBand();
  if (!band.Empty()) drawing.Rectangles.push_back({band, kBandColor, TDashStyle::Dash});
}

// Puts Divisions + 1 time labels under the plot and the time unit below them. It then adds one
// column of value labels for each shown y axis, or for the Y axis alone in XY mode.
void TOsciPlot::RenderLabels(TPrintDrawing& drawing, const TPlotMapping& map, double textSize) const {
  const TDrawRect& area = map.Area;
  const TPlotAxis& h = map.Horizontal;
  for (int i = 0; i <= h.Divisions; ++i) {
    const double x = area.X + area.Width * i / h.Divisions;
    // Each label is formatted with the division width as its step, so all labels of an axis have
    // the same number of decimals.
    drawing.Texts.push_back({{x, area.Bottom() + textSize * 0.3}, AxisLabel(h.Start + i * h.DivWidth, h.DivWidth),
                             h.Color, THorzAnchor::Center, TVertAnchor::Top, textSize});
  }
  drawing.Texts.push_back({{area.X + area.Width / 2, area.Bottom() + textSize * 1.7}, h.Unit, h.Color,
                           THorzAnchor::Center, TVertAnchor::Top, textSize});
  // One column of labels per y axis, the first next to the plot.
  const double column = kLabelChars * kCharWidth * textSize;
  // at counts the columns already placed. A hidden graph leaves no gap.
  int at = 0;
  for (int g = 0; g < kGraphs; ++g) {
    if (xy_ ? g != xyY_ : !GraphShown(g)) continue;
    const TPlotAxis& v = map.Vertical[static_cast<size_t>(g)];
    // Each further column moves one column width to the left. With textSize 250, the second
    // column's right edge sits at area.X - column - 75.
    const double right = area.X - at * column - textSize * 0.3;
    for (int i = 0; i <= v.Divisions; ++i) {
      const double y = area.Bottom() - area.Height * i / v.Divisions;
      drawing.Texts.push_back(
          {{right, y}, AxisLabel(v.Start + i * v.DivWidth, v.DivWidth), v.Color, THorzAnchor::Right, TVertAnchor::Middle,
           textSize});
    }
    // A y axis without a unit is titled by its graph number instead, for example "Y2".
    drawing.Texts.push_back({{right, area.Y - textSize * 0.6}, v.Unit.empty() ? "Y" + std::to_string(g + 1) : v.Unit,
                             v.Color, THorzAnchor::Right, TVertAnchor::Bottom, textSize});
    ++at;
  }
}

// In XY mode one curve is drawn from two viewers. Otherwise each shown graph is drawn against
// time. The points go into polylines clipped to the plot area.
void TOsciPlot::RenderGraphs(TPrintDrawing& drawing, const TPlotMapping& map) const {
  if (xy_) {
    // An XY curve needs samples on both its axes. If either viewer is empty, nothing is drawn.
    if (viewers_[static_cast<size_t>(xyX_)].Count() == 0 || viewers_[static_cast<size_t>(xyY_)].Count() == 0) return;
    // The XY curve takes the colour of the graph on the Y axis.
    TDrawPolyline& line = drawing.AddPolyline(map.Vertical[static_cast<size_t>(xyY_)].Color, TDashStyle::Solid, map.Area);
    AppendXYPoints(viewers_[static_cast<size_t>(xyX_)].Values(), viewers_[static_cast<size_t>(xyY_)].Values(), map.H,
                   map.V[static_cast<size_t>(xyY_)], line.Points);
    return;
  }
  for (int g = 0; g < kGraphs; ++g) {
    if (!GraphShown(g)) continue;
    const TOsciChannelViewer& viewer = viewers_[static_cast<size_t>(g)];
    TDrawPolyline& line = drawing.AddPolyline(map.Vertical[static_cast<size_t>(g)].Color, TDashStyle::Solid, map.Area);
    AppendGraphPoints(viewer.Values(), viewer.First(), viewer.Period(), map.H, map.V[static_cast<size_t>(g)], map.Area,
                      line.Points);
  }
}

// Cursors exist only in time mode.
void TOsciPlot::RenderCursors(TPrintDrawing& drawing, const TPlotMapping& map, double textSize) const {
  if (!cursorsOn_ || xy_) return;
  const TDrawRect& area = map.Area;
  for (int k = 0; k < 2; ++k) {
    const double x = map.H(CursorTime(k));
    // A cursor outside the visible time range gets no line or number, but the readout box is still
    // drawn.
    if (x < area.X || x > area.Right()) continue;
    drawing.Lines.push_back({{x, area.Y}, {x, area.Bottom()}, kCursorColor, TDashStyle::Dash});
    drawing.Texts.push_back({{x + textSize * 0.2, area.Y + textSize * 0.2}, std::to_string(k + 1), kCursorColor,
                             THorzAnchor::Left, TVertAnchor::Top, textSize});
  }
  // The readout is computed once here, so that the text lines and their channel colours come from
  // the same state.
  const TCursorReadout readout = Readout();
  const std::vector<std::string> lines = ReadoutLines(readout);
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  const double lineHeight = textSize * 1.3;
  // The box is as wide as the longest line plus one text height, and as tall as all lines plus
  // half a text height. With textSize 250 and 3 lines, lineHeight is 325 and the height is 975 +
  // 125 = 1100.
  const TDrawRect box{area.X + textSize, area.Y + textSize * 1.5, longest * kCharWidth * textSize + textSize,
                      lines.size() * lineHeight + textSize * 0.5};
  // A filled background goes in first, then the outline on the same rectangle, so the text stays
  // readable over the graphs.
  drawing.Rectangles.push_back({box, kReadoutBackground, TDashStyle::Solid, true});
  drawing.Rectangles.push_back({box, kCursorColor});
  for (size_t i = 0; i < lines.size(); ++i) {
    // The two time lines use the cursor colour. Line i from 2 onward shows channel i - 2, so it
    // takes that graph's colour.
    const uint32_t color =
        i < 2 ? kCursorColor : map.Vertical[static_cast<size_t>(readout.Channels[i - 2].Graph)].Color;
    drawing.Texts.push_back({{box.X + textSize * 0.5, box.Y + textSize * 0.25 + i * lineHeight}, lines[i], color,
                             THorzAnchor::Left, TVertAnchor::Top, textSize});
  }
}

// Renders the plot at print text size for a page area given in the same units as kPrintText.
TPrintDrawing PlotPrintDrawing(const TOsciPlot& plot, double width, double height) {
  TPrintDrawing drawing;
  plot.Render(drawing, width, height, kPrintText);
  return drawing;
}
