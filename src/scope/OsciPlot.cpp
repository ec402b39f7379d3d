/*
 * Turns an oscilloscope client's display settings and channels into plot axes, a pixel mapping,
 * view changes and cursor readouts. Refresh resolves the x axis's time unit and reloads the
 * channel viewers; AxisX and AxisY derive axes from the display settings on every call, and each
 * zoom or pan computes new axes from View and writes them back through SetAxis, so the display
 * settings hold the only view state. Mouse handlers form a press, move, release sequence whose
 * drag mode is chosen at the press. Times are kept in seconds in the settings and cursors and
 * converted to the display unit where shown or entered.
 */
#include "scope/OsciPlot.h"

#include <algorithm>
#include <cmath>

#include "runtime/Exception.h"
#include "scope/OsciClient.h"
#include "units/UnitManager.h"

namespace {

// Left drags shorter than this are clicks; a cursor is caught this close.
constexpr double kMinZoomPixels = 3.0;
// CursorNear accepts a distance equal to this too.
constexpr double kCursorCatch = 4.0;

// Zero, negatives, NaN and infinities all fail.
bool Positive(double v) { return v > 0 && std::isfinite(v); }

}  // namespace

TOsciPlot::TOsciPlot(TOsciClient& client, TTimeUnitResolver timeUnit)
    : client_(client), resolveTimeUnit_(std::move(timeUnit)) {
  Refresh();
}

void TOsciPlot::Refresh() {
  problem_.clear();
  const std::string& unit = client_.Display.AxisX.DispUnit;
  // A missing resolver or unknown name leaves timeUnit_ null and the axes use seconds; an empty
  // name or "s" is not reported as a problem.
  timeUnit_ = resolveTimeUnit_ ? resolveTimeUnit_(unit) : nullptr;
  // Several problems are joined with "; " so all fit one status line.
  const auto problem = [this](const std::string& text) { problem_ += (problem_.empty() ? "" : "; ") + text; };
  if (timeUnit_ == nullptr && !unit.empty() && unit != "s")
    problem("unknown time unit '" + unit + "'; the x axis shows seconds");
  // AxisX and AxisY show 1 in place of a width that is no width at all.
  const auto checkWidth = [&](const TAxisDisplayInfo& info, const std::string& axis) {
    if (!Positive(info.DivWidth))
      problem("the " + axis + " axis's division width " + AxisLabel(info.DivWidth, 0) + " is not positive; 1 is shown");
  };
  checkWidth(client_.Display.AxisX, "x");
  for (int g = 0; g < kGraphs; ++g) checkWidth(client_.Display.Channels[static_cast<size_t>(g)], "Y" + std::to_string(g + 1));
  for (int g = 0; g < kGraphs; ++g) {
    // Channels beyond the client's list or switched off get a cleared viewer, which keeps
    // GraphShown false for them.
    if (g < static_cast<int>(client_.Channels.size()) && client_.Channels[static_cast<size_t>(g)].Enabled)
      viewers_[static_cast<size_t>(g)].Load(client_.Channels[static_cast<size_t>(g)], timeUnit_);
    else
      viewers_[static_cast<size_t>(g)].Clear();
  }
}

TPlotAxis TOsciPlot::AxisX() const {
  const TAxisDisplayInfo& info = client_.Display.AxisX;
  const double scale = timeUnit_ != nullptr ? timeUnit_->Scale() : 1.0;
  TPlotAxis axis;
  axis.Start = timeUnit_ != nullptr ? timeUnit_->ToDisplay(info.Offset) : info.Offset;
  // The width is checked after scaling, so a product that overflows or reaches zero also falls
  // back to 1; e.g. a Scale of 1000 turns 0.002 into 2 per division.
  axis.DivWidth = Positive(info.DivWidth * scale) ? info.DivWidth * scale : 1.0;
  axis.Divisions = kTimeDivisions;
  axis.Color = DrawColorOf(info.Color);
  axis.Unit = timeUnit_ != nullptr ? timeUnit_->Name() : "s";
  return axis;
}

TPlotAxis TOsciPlot::AxisY(int graph) const {
  if (graph < 0 || graph >= kGraphs) throw Exception("TOsciPlot.AxisY: no graph " + std::to_string(graph + 1));
  const TAxisDisplayInfo& info = client_.Display.Channels[static_cast<size_t>(graph)];
  TPlotAxis axis;
  axis.DivWidth = Positive(info.DivWidth) ? info.DivWidth : 1.0;
  axis.Divisions = kValueDivisions;
  // Offset is the centre of the eight divisions: Offset 5 with width 2 gives Start 5 - 4*2 = -3
  // and top 13.
  axis.Start = info.Offset - kValueDivisions / 2 * axis.DivWidth;
  axis.Color = DrawColorOf(info.Color);
  if (graph < static_cast<int>(client_.Channels.size())) axis.Unit = client_.Channels[static_cast<size_t>(graph)].Unit;
  return axis;
}

// A negative index means the time axis, 0..3 a channel.
TPlotAxis TOsciPlot::Axis(int axis) const { return axis < 0 ? AxisX() : AxisY(axis); }

bool TOsciPlot::GraphShown(int graph) const {
  return graph >= 0 && graph < kGraphs && viewers_[static_cast<size_t>(graph)].Count() > 0 &&
         client_.Display.Channels[static_cast<size_t>(graph)].Visible;
}

const TOsciChannelViewer& TOsciPlot::Viewer(int graph) const {
  if (graph < 0 || graph >= kGraphs) throw Exception("TOsciPlot.Viewer: no graph " + std::to_string(graph + 1));
  return viewers_[static_cast<size_t>(graph)];
}

void TOsciPlot::SetXY(bool on, int graphX, int graphY) {
  // Leaving XY mode keeps the last channel pair; any change ends a drag in progress.
  if (on && (graphX < 0 || graphX >= kGraphs || graphY < 0 || graphY >= kGraphs))
    throw Exception("XY mode needs two channels between 1 and 4");
  xy_ = on;
  if (on) {
    xyX_ = graphX;
    xyY_ = graphY;
  }
  drag_ = dNone;
}

bool TOsciPlot::ToggleXY() {
  if (xy_) {
    SetXY(false);
    return true;
  }
  std::vector<int> shown;
  for (int g = 0; g < kGraphs; ++g)
    if (GraphShown(g)) shown.push_back(g);
  // With fewer than two shown channels XY stays off and false is returned.
  if (shown.size() < 2) return false;
  SetXY(true, shown[0], shown[1]);
  return true;
}

std::vector<int> TOsciPlot::VerticalAxes() const {
  // Outside XY mode every channel's axis is listed, shown or not, so zoom and pan move hidden axes
  // too.
  if (xy_) return {xyY_};
  std::vector<int> axes;
  for (int g = 0; g < kGraphs; ++g) axes.push_back(g);
  return axes;
}

TPlotMapping TOsciPlot::Mapping(double width, double height, double textSize) const {
  // Room for a label column per y axis labelled on the left, two text rows
  // below (labels, unit), the unit texts above and half a label right.
  int columns = 0;
  if (xy_) {
    columns = 1;
  } else {
    for (int g = 0; g < kGraphs; ++g) columns += GraphShown(g) ? 1 : 0;
  }
  // With textSize 11 a column is 8*0.6*11 = 52.8 pixels; two shown graphs start the area at x
  // 105.6.
  const double column = kLabelChars * kCharWidth * textSize;
  TPlotMapping map;
  map.Area.X = std::max(columns, 1) * column;
  map.Area.Y = 1.6 * textSize;
  // Width and height never drop below 1 pixel, even when the margins exceed the view.
  map.Area.Width = std::max(width - map.Area.X - column / 2, 1.0);
  map.Area.Height = std::max(height - map.Area.Y - 3.2 * textSize, 1.0);
  map.Horizontal = Axis(HorizontalAxis());
  map.H = TLinearMap::Of(map.Horizontal, map.Area.X, map.Area.Right());
  for (int g = 0; g < kGraphs; ++g) {
    map.Vertical[static_cast<size_t>(g)] = AxisY(g);
    // Vertical maps run from the area's bottom to its top, so larger values sit higher.
    map.V[static_cast<size_t>(g)] = TLinearMap::Of(map.Vertical[static_cast<size_t>(g)], map.Area.Bottom(), map.Area.Y);
  }
  return map;
}

void TOsciPlot::SetViewSize(double width, double height) {
  width_ = width;
  height_ = height;
}

void TOsciPlot::SetAxis(int axis, double start, double divWidth) {
  // Non-positive or non-finite widths and non-finite starts are ignored, leaving the settings as
  // they were.
  if (!Positive(divWidth) || !std::isfinite(start)) return;
  if (axis < 0) {
    TAxisDisplayInfo& info = client_.Display.AxisX;
    if (timeUnit_ == nullptr) {
      info.Offset = start;
      info.DivWidth = divWidth;
    } else {
      info.Offset = timeUnit_->FromDisplay(start);
      // Back to seconds: the width is divided by Scale, undoing AxisX's multiplication.
      info.DivWidth = divWidth / timeUnit_->Scale();
    }
    return;
  }
  TAxisDisplayInfo& info = client_.Display.Channels[static_cast<size_t>(axis)];
  info.DivWidth = divWidth;
  // The inverse of AxisY: Start -3 with width 2 stores Offset 5.
  info.Offset = start + kValueDivisions / 2 * divWidth;
}

void TOsciPlot::ZoomToRect(TDrawRect pixels) {
  // A drag up or left gives negative sizes; they are flipped so X and Y are the top-left corner.
  if (pixels.Width < 0) {
    pixels.X += pixels.Width;
    pixels.Width = -pixels.Width;
  }
  if (pixels.Height < 0) {
    pixels.Y += pixels.Height;
    pixels.Height = -pixels.Height;
  }
  if (pixels.Width < kMinZoomPixels || pixels.Height < kMinZoomPixels) return;
  const TPlotMapping map = View();
  const double left = map.H.Inverse(pixels.X);
  // The rectangle's left edge becomes the new start and its span is spread over the axis's
  // divisions.
  SetAxis(HorizontalAxis(), left, (map.H.Inverse(pixels.Right()) - left) / map.Horizontal.Divisions);
  for (int v : VerticalAxes()) {
    const TLinearMap& m = map.V[static_cast<size_t>(v)];
    // Pixel y grows downward, so the rectangle's bottom gives the lower value.
    const double bottom = m.Inverse(pixels.Bottom());
    SetAxis(v, bottom, (m.Inverse(pixels.Y) - bottom) / kValueDivisions);
  }
}

void TOsciPlot::ZoomOut() {
  const TPlotMapping map = View();
  ZoomAt(map.Area.X + map.Area.Width / 2, map.Area.Y + map.Area.Height / 2, 2.0);
}

void TOsciPlot::ZoomAt(double x, double y, double factor) {
  if (!Positive(factor)) return;
  const TPlotMapping map = View();
  const auto zoom = [&](int axis, double value) {
    const TPlotAxis a = Axis(axis);
    // The value stays at the same fraction: Start 0, width 1, value 4 and factor 2 give Start -4
    // and width 2, and 4 is still 0.4 of the ten divisions.
    SetAxis(axis, value - (value - a.Start) * factor, a.DivWidth * factor);
  };
  zoom(HorizontalAxis(), map.H.Inverse(x));
  for (int v : VerticalAxes()) zoom(v, map.V[static_cast<size_t>(v)].Inverse(y));
}

void TOsciPlot::Pan(double dx, double dy) {
  const TPlotMapping map = View();
  const int h = HorizontalAxis();
  const TPlotAxis horizontal = Axis(h);
  // Each map's scale turns the pixel shift into axis units; subtracting it moves the start against
  // the mouse.
  SetAxis(h, horizontal.Start - dx / map.H.Scale, horizontal.DivWidth);
  for (int v : VerticalAxes()) {
    const TPlotAxis a = AxisY(v);
    SetAxis(v, a.Start - dy / map.V[static_cast<size_t>(v)].Scale, a.DivWidth);
  }
}

void TOsciPlot::SetCursors(bool on) {
  if (on && !cursorsOn_) {
    const TPlotAxis x = AxisX();
    // Cursors are placed only when turned on from off; turning them on again keeps their times.
    SetCursorTime(0, x.Start + x.Length() / 3);
    SetCursorTime(1, x.Start + x.Length() * 2 / 3);
  }
  cursorsOn_ = on;
}

double TOsciPlot::CursorTime(int cursor) const {
  // Any index other than 0 addresses cursor 1.
  const double seconds = cursorSeconds_[cursor == 0 ? 0 : 1];
  return timeUnit_ != nullptr ? timeUnit_->ToDisplay(seconds) : seconds;
}

void TOsciPlot::SetCursorTime(int cursor, double time) {
  if (!std::isfinite(time)) return;
  cursorSeconds_[cursor == 0 ? 0 : 1] = timeUnit_ != nullptr ? timeUnit_->FromDisplay(time) : time;
}

TCursorReadout TOsciPlot::Readout() const {
  if (!cursorsOn_ || xy_) throw Exception("no cursors shown");
  TCursorReadout readout;
  for (int k = 0; k < 2; ++k) readout.Time[k] = CursorTime(k);
  readout.DeltaTime = readout.Time[1] - readout.Time[0];
  // The difference is taken in seconds, so the frequency is in Hz whatever unit the axis shows.
  const double seconds = cursorSeconds_[1] - cursorSeconds_[0];
  readout.HasFrequency = seconds != 0;
  if (readout.HasFrequency) readout.Frequency = 1.0 / seconds;
  for (int g = 0; g < kGraphs; ++g) {
    if (!GraphShown(g)) continue;
    const TOsciChannelViewer& viewer = viewers_[static_cast<size_t>(g)];
    TCursorReadout::TChannel channel;
    channel.Graph = g;
    // Values come from the sample the viewer's StartIndex picks for each cursor's display-unit
    // time.
    for (int k = 0; k < 2; ++k) channel.Value[k] = viewer.Y(viewer.StartIndex(readout.Time[k]));
    channel.Delta = channel.Value[1] - channel.Value[0];
    readout.Channels.push_back(channel);
  }
  return readout;
}

int TOsciPlot::CursorNear(double x) const {
  if (!cursorsOn_ || xy_) return -1;
  const TPlotMapping map = View();
  int nearest = -1;
  double best = kCursorCatch;
  for (int k = 0; k < 2; ++k) {
    const double distance = std::abs(map.H(CursorTime(k)) - x);
    // The "<=" lets cursor 1 win a tie, so of two overlapping cursors cursor 1 is dragged.
    if (distance <= best) {
      best = distance;
      nearest = k;
    }
  }
  return nearest;
}

void TOsciPlot::MousePress(TPlotButton button, double x, double y) {
  pressX_ = lastX_ = x;
  pressY_ = lastY_ = y;
  // Right and middle buttons always pan; only the left one can zoom or drag a cursor.
  if (button != TPlotButton::Left) {
    drag_ = dPan;
    return;
  }
  dragCursor_ = CursorNear(x);
  drag_ = dragCursor_ >= 0 ? dCursor : dZoom;
}

void TOsciPlot::MouseMove(double x, double y) {
  if (drag_ == dPan) {
    Pan(x - lastX_, y - lastY_);
  } else if (drag_ == dCursor) {
    SetCursorTime(dragCursor_, View().H.Inverse(x));
  }
  lastX_ = x;
  lastY_ = y;
}

bool TOsciPlot::MouseRelease(double x, double y) {
  // The release position is applied as a last move so a pan or cursor drag ends where the mouse
  // did.
  MouseMove(x, y);
  if (drag_ == dZoom) ZoomToRect({pressX_, pressY_, x - pressX_, y - pressY_});
  drag_ = dNone;
  // The click test ignores the drag mode, so a short pan also counts as a click.
  return std::abs(x - pressX_) < kMinZoomPixels && std::abs(y - pressY_) < kMinZoomPixels;
}

// One step in gives factor 0.8, one step out 1.25.
void TOsciPlot::Wheel(double x, double y, double steps) { ZoomAt(x, y, std::pow(0.8, steps)); }

TDrawRect TOsciPlot::RubberBand() const {
  // A rubber band exists only during a zoom drag.
  if (drag_ != dZoom) return {};
  return {std::min(pressX_, lastX_), std::min(pressY_, lastY_), std::abs(lastX_ - pressX_),
          std::abs(lastY_ - pressY_)};
}
