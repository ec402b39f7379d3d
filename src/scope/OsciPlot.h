#pragma once
// The plot of a recording setting's graph window, without a window: the
// x axis (time in its display unit, 10 divisions) and a y axis per channel
// (8 divisions about its Offset), all read from the setting's display
// settings; one channel viewer per channel; the mapping onto a pixel area;
// zoom and pan, written back into the display settings so a saved
// configuration keeps the view; two measurement cursors with their
// readout; an XY mode plotting one channel against another; and the
// drawing (grid, labels, graphs, cursors) that the widget paints and the
// printout prints. Owned by the graph window; the main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/print/PrintDrawing.h"
#include "scope/OsciChannelViewer.h"
#include "scope/OsciSettings.h"
#include "scope/PlotAxis.h"

class TDisplayUnit;
class TOsciClient;

// Where a plot area lies inside a size, and how its axes map onto it.
struct TPlotMapping {
  TDrawRect Area;
  TPlotAxis Horizontal;  // the time axis, or channel A's axis in XY mode
  std::array<TPlotAxis, TDisplaySettings::kChannels> Vertical;
  TLinearMap H;
  std::array<TLinearMap, TDisplaySettings::kChannels> V;
};

// The cursors' times, each shown channel's value there (the nearest
// sample) and the differences. Times in the x axis's display unit.
struct TCursorReadout {
  struct TChannel {
    int Graph = 0;  // 0..3
    double Value[2] = {0, 0};
    double Delta = 0;  // Value[1] − Value[0]
  };
  double Time[2] = {0, 0};
  double DeltaTime = 0;
  bool HasFrequency = false;  // Δt ≠ 0
  double Frequency = 0;       // 1/Δt in Hz, whatever unit the axis shows
  std::vector<TChannel> Channels;
};

enum class TPlotButton : uint8_t { Left = 0, Right = 1, Middle = 2 };

class TOsciPlot {
 public:
  static constexpr int kGraphs = TDisplaySettings::kChannels;
  static constexpr int kTimeDivisions = 10;
  static constexpr int kValueDivisions = 8;
  static constexpr double kScreenText = 11.0;  // pixels

  // The time units the x axis may be shown in, by name; null for a name
  // it does not know.
  using TTimeUnitResolver = std::function<const TDisplayUnit*(const std::string& name)>;

  TOsciPlot(TOsciClient& client, TTimeUnitResolver timeUnit);

  // Reads the client's channels and the x axis's unit again: after a
  // recording, an import or changed settings. Zoom and pan need no refresh.
  void Refresh();
  // Empty, or why part of the plot is not as set ("unknown time unit 'x';
  // the x axis shows seconds", a division width that is not positive), for
  // the window's status line.
  const std::string& Problem() const { return problem_; }

  TPlotAxis AxisX() const;
  TPlotAxis AxisY(int graph) const;  // graph 0..3
  // The channel is on, has samples and its axis is visible.
  bool GraphShown(int graph) const;
  const TOsciChannelViewer& Viewer(int graph) const;

  // Raises "XY mode needs two channels between 1 and 4" for other indexes
  // (0-based here, as every graph index of this class).
  void SetXY(bool on, int graphX = 0, int graphY = 1);
  // XY mode off, or on for the first two shown channels; false (and off)
  // when fewer than two are shown.
  bool ToggleXY();
  bool XY() const { return xy_; }
  int XYGraphX() const { return xyX_; }
  int XYGraphY() const { return xyY_; }

  // textSize: the height of label characters, which sets the margins.
  TPlotMapping Mapping(double width, double height, double textSize = kScreenText) const;

  // The window's own size: the view changes below work on it.
  void SetViewSize(double width, double height);
  TPlotMapping View() const { return Mapping(width_, height_); }

  // View changes, in pixels of the view; each writes the axes back into
  // the display settings. A rectangle narrower or lower than 3 pixels is a
  // click, not a zoom.
  void ZoomToRect(TDrawRect pixels);
  void ZoomOut();  // ×2 about the centre
  // factor < 1 zooms in; the value under (x, y) stays under it.
  void ZoomAt(double x, double y, double factor);
  void Pan(double dx, double dy);  // the picture follows the mouse

  // Cursors, placed at a third and two thirds of the view when turned on.
  void SetCursors(bool on);
  bool CursorsOn() const { return cursorsOn_; }
  double CursorTime(int cursor) const;  // display unit
  void SetCursorTime(int cursor, double time);
  // Raises "no cursors shown" while they are off, or in XY mode.
  TCursorReadout Readout() const;
  // The readout as lines of text, in the x axis's unit and the channels'.
  std::vector<std::string> ReadoutLines() const;
  std::vector<std::string> ReadoutLines(const TCursorReadout& readout) const;

  // The mouse, in view pixels. Left drag: zoom rectangle, or a cursor
  // when pressed on one; right or middle drag: pan; the wheel: zoom about
  // the mouse (positive steps in).
  void MousePress(TPlotButton button, double x, double y);
  void MouseMove(double x, double y);
  // True when press and release were a click rather than a drag (a right
  // click opens the window's menu).
  bool MouseRelease(double x, double y);
  void Wheel(double x, double y, double steps);
  // The zoom rectangle being dragged; empty when none.
  TDrawRect RubberBand() const;

  // Everything there is to paint in a width × height drawing; drawing is
  // cleared first and keeps its buffers, so a redraw allocates nothing
  // per sample.
  void Render(TPrintDrawing& drawing, double width, double height, double textSize = kScreenText) const;

 private:
  enum TDrag : uint8_t { dNone, dZoom, dPan, dCursor };
  // A label column: this many characters of this width per text height.
  static constexpr double kLabelChars = 8.0;
  static constexpr double kCharWidth = 0.6;
  // Axis -1 is the time axis; the start and width in display units.
  void SetAxis(int axis, double start, double divWidth);
  // The axes the view changes act on: the horizontal one and the
  // vertical ones.
  int HorizontalAxis() const { return xy_ ? xyX_ : -1; }
  std::vector<int> VerticalAxes() const;
  TPlotAxis Axis(int axis) const;
  int CursorNear(double x) const;
  void RenderGraphs(TPrintDrawing& drawing, const TPlotMapping& map) const;
  void RenderLabels(TPrintDrawing& drawing, const TPlotMapping& map, double textSize) const;
  void RenderCursors(TPrintDrawing& drawing, const TPlotMapping& map, double textSize) const;

  TOsciClient& client_;
  TTimeUnitResolver resolveTimeUnit_;
  const TDisplayUnit* timeUnit_ = nullptr;  // null: seconds
  std::string problem_;
  std::array<TOsciChannelViewer, kGraphs> viewers_;
  bool xy_ = false;
  int xyX_ = 0, xyY_ = 1;
  double width_ = 0, height_ = 0;
  bool cursorsOn_ = false;
  double cursorSeconds_[2] = {0, 0};
  TDrag drag_ = dNone;
  int dragCursor_ = 0;
  double pressX_ = 0, pressY_ = 0, lastX_ = 0, lastY_ = 0;
};

// The plot as a drawing in page units for a printed document, width ×
// height: the same items as on the screen with print-sized labels.
TPrintDrawing PlotPrintDrawing(const TOsciPlot& plot, double width, double height);

// An axis label: as many decimals as tell divisions of step apart, without
// trailing zeros ("2.04" for a step of 0.46); step 0: six significant
// digits.
std::string AxisLabel(double value, double step);

