#pragma once
// A vector drawing: lines, polylines, outlined rectangles and texts, each
// with its colour and dash style, in the drawing's own coordinates (x to
// the right, y down from the top left). Printed documents carry it as a
// block in page units; the oscilloscope's plot renders into it in pixels,
// so the screen and the printout paint the same items.
#include <cstdint>
#include <string>
#include <vector>

enum class TDashStyle : uint8_t { Solid = 0, Dot = 1, Dash = 2 };

// Where a text stands against its anchor point.
enum class THorzAnchor : uint8_t { Left = 0, Center = 1, Right = 2 };
enum class TVertAnchor : uint8_t { Top = 0, Middle = 1, Bottom = 2 };

struct TDrawPoint {
  double X = 0;
  double Y = 0;
};

struct TDrawRect {
  double X = 0, Y = 0, Width = 0, Height = 0;
  double Right() const { return X + Width; }
  double Bottom() const { return Y + Height; }
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

// Colours are 0xRRGGBB.
// A colour as the program's settings keep it (0x00BBGGRR) as a drawing colour.
uint32_t DrawColorOf(int64_t settingsColor);

struct TDrawLine {
  TDrawPoint From, To;
  uint32_t Color = 0;
  TDashStyle Dash = TDashStyle::Solid;
};

// Clip, when not empty, is the rectangle outside which nothing of the
// polyline shows: a graph panned past its plot area stays inside it.
struct TDrawPolyline {
  std::vector<TDrawPoint> Points;
  uint32_t Color = 0;
  TDashStyle Dash = TDashStyle::Solid;
  TDrawRect Clip;
};

// Outlined, or filled with its colour (a box behind texts).
struct TDrawRectangle {
  TDrawRect Rect;
  uint32_t Color = 0;
  TDashStyle Dash = TDashStyle::Solid;
  bool Filled = false;
};

struct TDrawText {
  TDrawPoint At;
  std::string Text;
  uint32_t Color = 0;
  THorzAnchor Horz = THorzAnchor::Left;
  TVertAnchor Vert = TVertAnchor::Top;
  double Size = 0;  // the height of its characters; 0 for the painter's own
};

struct TPrintDrawing {
  double Width = 0;
  double Height = 0;
  // Painted in this order: lines and polylines under the rectangles, the
  // texts on top (a filled box hides the graphs behind a readout).
  std::vector<TDrawLine> Lines;
  std::vector<TDrawPolyline> Polylines;
  std::vector<TDrawRectangle> Rectangles;
  std::vector<TDrawText> Texts;

  // Empties the items but keeps the polylines' point buffers for the
  // next AddPolyline: a plot redrawn into the same drawing allocates
  // nothing for its points.
  void Clear();
  // A new, empty polyline at the end of Polylines.
  TDrawPolyline& AddPolyline(uint32_t color, TDashStyle dash = TDashStyle::Solid, TDrawRect clip = {});

 private:
  std::vector<std::vector<TDrawPoint>> spare_;
};
