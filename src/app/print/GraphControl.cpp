/*
 * Implements the diagram control's setters, layout, painting and mouse panning. Every setter
 * checks its value before storing it, then either lays the control out again (size, font, digits,
 * division size) or only re-places labels or captions, and ends in Invalidate, which just forwards
 * to OnInvalidate. Layout turns the size minus the label margins into whole divisions and fills
 * the plot fields (plotLeft_, plotTop_, plotWidth_, plotHeight_) that Render, label placement and
 * the mouse code all read. Render rebuilds the drawing from the frame, the grid, the graphs'
 * pulled points and the labels. Mouse moves while panning shift the origins by screen pixels times
 * each axis's step, and report values through OnShowPos1 and OnShowPos2.
 */
#include "app/print/GraphControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/Exception.h"

namespace {

// Pixel coordinates are limited to this before they become integers: a
// point far off the plot still draws its line in the right direction
// without overflowing.
constexpr double kFarthestPixel = 1e6;
// A graph whose points never reach the right edge could keep a paint busy
// for ever; this many points end it.
constexpr int kMostPointsPerPaint = 2'000'000;
// The toolkit's usual label font in pixels, until the window sets its own.
constexpr int32_t kDefaultFontPixels = 13;

// Used only in error messages; "%g" picks the shorter of fixed and exponential form.
std::string ValueText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// Round to the nearest pixel, halves to the even one.
double PixelOf(double units) { return std::nearbyint(std::clamp(units, -kFarthestPixel, kFarthestPixel)); }

}  // namespace

// SetFont measures the labels and lays out at size 0 × 0, so the margins and one division exist
// before the first SetSize.
TGraphControl::TGraphControl() {
  font_.Size = kDefaultFontPixels;
  SetFont(font_);
}

// The label sizes depend on the measure, so the labels are measured and laid out again.
void TGraphControl::SetTextMeasure(ITextMeasure* measure) {
  measure_ = measure != nullptr ? measure : &fixedMeasure_;
  SetFont(font_);
}

void TGraphControl::SetFont(const TPrintFont& font) {
  font_ = font;
  // The labels' room sets the margins, so they must be measured before Layout uses them.
  for (TLabelDescriptor* labels : {&labelsX_, &labelsY1_, &labelsY2_}) labels->Measure(*measure_, font_);
  Layout();
  Invalidate();
}

void TGraphControl::SetOrigin(double& target, double value, const char* operation) {
  if (!std::isfinite(value))
    throw Exception(std::string("TGraphControl.") + operation + ": the origin " + ValueText(value) +
                    " is not a number");
  target = value;
  Invalidate();
}

void TGraphControl::SetOriginX(double value) { SetOrigin(originX_, value, "SetOriginX"); }
void TGraphControl::SetOriginY1(double value) { SetOrigin(originY1_, value, "SetOriginY1"); }
void TGraphControl::SetOriginY2(double value) { SetOrigin(originY2_, value, "SetOriginY2"); }

void TGraphControl::SetDivValue(double& target, double value, const char* operation) {
  // `!(value > 0)` also catches NaN, and isfinite catches infinity. The throw comes before the
  // assignment, so 0, -1 or NaN leave the old value in place.
  if (!(value > 0) || !std::isfinite(value))
    throw Exception(std::string("TGraphControl.") + operation + ": the division value " + ValueText(value) +
                    " is not positive");
  target = value;
  Invalidate();
}

void TGraphControl::SetDivValueX(double value) { SetDivValue(divValueX_, value, "SetDivValueX"); }
void TGraphControl::SetDivValueY1(double value) { SetDivValue(divValueY1_, value, "SetDivValueY1"); }
void TGraphControl::SetDivValueY2(double value) { SetDivValue(divValueY2_, value, "SetDivValueY2"); }

void TGraphControl::SetDivSize(int& target, int pixels, const char* operation) {
  // Layout divides by the division size and the Step getters divide by it too, so 0 is refused
  // here.
  if (pixels < 1)
    throw Exception(std::string("TGraphControl.") + operation + ": a division needs at least one pixel, not " +
                    std::to_string(pixels));
  target = pixels;
  Layout();
  Invalidate();
}

void TGraphControl::SetDivWidth(int pixels) { SetDivSize(divWidth_, pixels, "SetDivWidth"); }
void TGraphControl::SetDivHeigth(int pixels) { SetDivSize(divHeigth_, pixels, "SetDivHeigth"); }

void TGraphControl::SetLabDigits(TLabelDescriptor& labels, int digits) {
  labels.Digits = digits;
  labels.Measure(*measure_, font_);
  Layout();
  Invalidate();
}

void TGraphControl::SetLabFormat(TLabelDescriptor& labels, const std::string& format) {
  // A format changes only the text, not the room reserved by the digit count, so the labels are
  // re-placed without a new Layout.
  labels.Format = format;
  PlaceLabels();
  Invalidate();
}

void TGraphControl::SetCaption(TLabelDescriptor& labels, const std::string& text) {
  labels.Caption.Text = text;
  PlaceCaptions();
  Invalidate();
}

void TGraphControl::SetCaptionY1Color(uint32_t color) {
  labelsY1_.Caption.Color = DrawColorOf(color);
  Invalidate();
}

void TGraphControl::SetCaptionY2Color(uint32_t color) {
  labelsY2_.Caption.Color = DrawColorOf(color);
  Invalidate();
}

void TGraphControl::SetInfoLabelText(const std::string& text) {
  infoText_ = text;
  Invalidate();
}

void TGraphControl::SetGraphObject(int index, TGraphObject* graph) {
  // Slots are counted from 1: slot 1 is graphs_[0], and 0 or 5 raises.
  if (index < 1 || index > static_cast<int>(graphs_.size())) throw Exception("Index Error");
  graphs_[static_cast<size_t>(index - 1)] = graph;
  Invalidate();
}

TGraphObject* TGraphControl::GraphObject(int index) const {
  if (index < 1 || index > static_cast<int>(graphs_.size())) throw Exception("Index Error");
  return graphs_[static_cast<size_t>(index - 1)];
}

void TGraphControl::SetSize(int width, int height) {
  // A negative size counts as 0; Layout still keeps one division in that case.
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  Layout();
  Invalidate();
  if (OnResize) OnResize();
}

// ---- layout ----

void TGraphControl::Layout() {
  const int bottom = MarginBottom();
  // A control too small for its margins still shows one division.
  plotWidth_ = std::max(width_ - MarginLeft() - MarginRight(), divWidth_);
  plotHeight_ = std::max(height_ - MarginTop() - bottom, divHeigth_);
  // Example: width 300, margins 40 and 40, divWidth_ 50 gives 220, so 4 divisions and plotWidth_
  // 200; the 20 pixels left over stay right of the plot.
  divCountX_ = plotWidth_ / divWidth_;
  divCountY_ = plotHeight_ / divHeigth_;
  plotWidth_ = divWidth_ * divCountX_;
  plotHeight_ = divHeigth_ * divCountY_;
  // The plot sits on the bottom margin; what is left over stays above it.
  plotLeft_ = MarginLeft();
  // Example: height 250, top 20, bottom 30, divHeigth_ 40 gives 5 divisions and plotHeight_ 200,
  // so plotTop_ is 250-200-1-30 = 19 and the bottom edge line at row 219 ends just above the
  // bottom margin.
  plotTop_ = height_ - plotHeight_ - 1 - bottom;
  labelsX_.SetCount(divCountX_);
  labelsY1_.SetCount(divCountY_);
  labelsY2_.SetCount(divCountY_);
  PlaceLabels();
  PlaceCaptions();
}

void TGraphControl::PlaceLabels() {
  // Label i sits at division i. The y labels count up from the bottom edge: i = 0 sits at plotTop_
  // + divCountY_ × divHeigth_.
  for (size_t i = 0; i < labelsX_.Labels().size(); ++i)
    labelsX_.Place(i, plotLeft_ + static_cast<int>(i) * divWidth_, plotTop_ + plotHeight_,
                   originX_ + static_cast<double>(i) * divValueX_);
  for (size_t i = 0; i < labelsY1_.Labels().size(); ++i)
    labelsY1_.Place(i, plotLeft_, plotTop_ + (divCountY_ - static_cast<int>(i)) * divHeigth_,
                    originY1_ + static_cast<double>(i) * divValueY1_);
  for (size_t i = 0; i < labelsY2_.Labels().size(); ++i)
    labelsY2_.Place(i, plotLeft_ + plotWidth_, plotTop_ + (divCountY_ - static_cast<int>(i)) * divHeigth_,
                    originY2_ + static_cast<double>(i) * divValueY2_);
}

void TGraphControl::PlaceCaptions() {
  labelsX_.PlaceCaption(*measure_, font_, plotLeft_ + plotWidth_ / 2, plotTop_ + plotHeight_);
  labelsY1_.PlaceCaption(*measure_, font_, plotLeft_, plotTop_);
  labelsY2_.PlaceCaption(*measure_, font_, plotLeft_ + plotWidth_, plotTop_);
}

bool TGraphControl::InPlotArea(int x, int y) const {
  return x >= plotLeft_ && x <= plotLeft_ + plotWidth_ && y >= plotTop_ && y <= plotTop_ + plotHeight_;
}

// ---- painting ----

TDrawPoint TGraphControl::ControlPoint(double px, double py) const {
  // py counts upwards from the bottom edge, so it is subtracted from the bottom row.
  return {plotLeft_ + px, plotTop_ + plotHeight_ - py};
}

void TGraphControl::Render(TPrintDrawing& drawing) {
  drawing.Clear();
  drawing.Width = width_;
  drawing.Height = height_;
  // The frame, grid and graphs need at least one division each way; labels and texts are added
  // regardless.
  if (divCountX_ > 0 && divCountY_ > 0) {
    const auto line = [&](double x0, double y0, double x1, double y1, TDashStyle dash) {
      drawing.Lines.push_back({ControlPoint(x0, y0), ControlPoint(x1, y1), 0, dash});
    };
    const double w = plotWidth_, h = plotHeight_;
    line(0, 0, w, 0, TDashStyle::Solid);
    line(w, 0, w, h, TDashStyle::Solid);
    line(w, h, 0, h, TDashStyle::Solid);
    line(0, h, 0, 0, TDashStyle::Solid);
    // Only inner grid lines are drawn here; the frame already covers the outer edges.
    for (int i = 1; i < divCountX_; ++i) line(i * divWidth_, 0, i * divWidth_, h, TDashStyle::Dot);
    for (int i = 1; i < divCountY_; ++i) line(0, i * divHeigth_, w, i * divHeigth_, TDashStyle::Dot);
    for (const TGraphObject* graph : graphs_) RenderGraph(drawing, graph);
  }
  // SetOrigin and panning only invalidate, so the label values are placed again here with the
  // current origins.
  PlaceLabels();
  for (const TLabelDescriptor* labels : {&labelsX_, &labelsY1_, &labelsY2_}) {
    for (const TGraphLabel& label : labels->Labels()) {
      double x = label.Left;
      // The text point moves to the label box's centre or right edge, to match how the label is
      // aligned.
      if (label.Align == THorzAnchor::Center) x += label.Width / 2.0;
      if (label.Align == THorzAnchor::Right) x += label.Width;
      drawing.Texts.push_back({{x, static_cast<double>(label.Top)}, label.Text, label.Color, label.Align});
    }
    const TGraphLabel& caption = labels->Caption;
    if (!caption.Text.empty())
      drawing.Texts.push_back({{static_cast<double>(caption.Left), static_cast<double>(caption.Top)},
                               caption.Text, caption.Color});
  }
  if (!infoText_.empty())
    drawing.Texts.push_back({ControlPoint(plotWidth_ / 2.0, plotHeight_ / 2.0), infoText_, 0, THorzAnchor::Center,
                             TVertAnchor::Middle});
}

void TGraphControl::RenderGraph(TPrintDrawing& drawing, const TGraphObject* graph) {
  // Inactive graphs and graphs with no point source are skipped. OnSetFirst tells the owner the
  // left edge's value before the first point is pulled.
  if (graph == nullptr || !graph->Active || !graph->OnGetValue) return;
  if (graph->OnSetFirst) graph->OnSetFirst(originX_);
  const double origin = graph->UseY2 ? originY2_ : originY1_;
  const double step = graph->UseY2 ? StepY2() : StepY1();
  // One pixel is added each way so the clip rectangle also takes in the frame's right and bottom
  // lines.
  const TDrawRect plot{static_cast<double>(plotLeft_), static_cast<double>(plotTop_), plotWidth_ + 1.0,
                       plotHeight_ + 1.0};
  TDrawPolyline& polyline = drawing.AddPolyline(DrawColorOf(graph->Color), TDashStyle::Solid, plot);
  std::optional<TGraphPoint> point = graph->OnGetValue();
  for (int count = 0; point && count < kMostPointsPerPaint; ++count) {
    // A point that is not a number has no place: the graph ends before it.
    if (std::isnan(point->X) || std::isnan(point->Y)) break;
    // Example: originX_ 10 with StepX 1/50 = 0.02 puts X = 11 at pixel 50.
    const double px = PixelOf((point->X - originX_) / StepX());
    const double py = PixelOf((point->Y - origin) / step);
    polyline.Points.push_back(ControlPoint(px, py));
    // The first point at or past the right edge is still added, so the line reaches the edge; no
    // further points are pulled after it.
    if (px >= plotWidth_) break;
    point = graph->OnGetValue();
  }
}

// ---- mouse ----

void TGraphControl::MousePress(int x, int y, TScreenPoint screen) {
  // A press outside the plot is ignored. Plot point (0, 0) reports the origins, the values at the
  // bottom-left corner.
  if (!InPlotArea(x, y)) return;
  panning_ = true;
  remembered_ = screen;
  ReportPlotPoint(0, 0);
}

std::optional<TScreenPoint> TGraphControl::MouseMove(int x, int y, TScreenPoint screen) {
  if (!panning_) {
    if (InPlotArea(x, y)) ReportControlPoint(x, y);
    return std::nullopt;
  }
  // No movement, for example the move caused when the mouse is put back, changes nothing.
  if (screen.X == remembered_.X && screen.Y == remembered_.Y) return std::nullopt;
  // Dragging right by 5 pixels gives dx = -5, so originX_ drops by 5 × StepX and the curves follow
  // the mouse.
  const int dx = remembered_.X - screen.X;
  const int dy = remembered_.Y - screen.Y;
  if (dx != 0) {
    originX_ += dx * StepX();
    if (OnOrigXChange) OnOrigXChange();
  }
  if (dy != 0) {
    // Screen rows grow downwards, values upwards.
    originY1_ -= dy * StepY1();
    if (OnOrigY1Change) OnOrigY1Change();
    originY2_ -= dy * StepY2();
    if (OnOrigY2Change) OnOrigY2Change();
  }
  Invalidate();
  ReportPlotPoint(0, 0);
  // The window puts the mouse back at remembered_, so the next move is again measured from that
  // same point.
  return remembered_;
}

void TGraphControl::MouseRelease(int x, int y) {
  const bool wasPanning = panning_;
  panning_ = false;
  // A release that ends panning reports its point even outside the plot.
  if (wasPanning || InPlotArea(x, y)) ReportControlPoint(x, y);
}

// Turns the control's pixel into a plot pixel: x counted from the left edge, y counted upwards
// from the bottom edge.
void TGraphControl::ReportControlPoint(int x, int y) { ReportPlotPoint(x - plotLeft_, plotTop_ + plotHeight_ - y); }

void TGraphControl::ReportPlotPoint(int px, int py) {
  const double x = originX_ + px * StepX();
  if (OnShowPos1) OnShowPos1(x, originY1_ + py * StepY1());
  if (OnShowPos2) OnShowPos2(x, originY2_ + py * StepY2());
}

void TGraphControl::Invalidate() {
  if (OnInvalidate) OnInvalidate();
}
