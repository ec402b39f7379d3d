#pragma once
// The diagram control's logic, without windows: a plot area of whole
// divisions (DivWidth × DivHeigth pixels each) with a dotted grid, an x
// axis labelled below and two y axes labelled left and right, captions,
// a centred information text and up to four graphs whose points it pulls
// from their owners while it paints. Dragging pans the axes' origins and
// the point under the mouse is reported in axis values.
//
// The window that shows it (ui/print/GraphControlWidget) gives it its size,
// its font's measure and the mouse, and paints the drawing Render makes.
// Setters that change what is shown call OnInvalidate so the window
// repaints; those that change the margins or divisions lay it out again.
// Main thread only.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/print/GraphObject.h"
#include "app/print/LabelDescriptor.h"
#include "app/print/PrintDocument.h"
#include "app/print/PrintDrawing.h"

// A position on the screen, where the mouse is remembered while panning.
struct TScreenPoint {
  int X = 0;
  int Y = 0;
};

class TGraphControl {
 public:
  TGraphControl();

  // Position reports (x value, y value) for the first and the second y axis.
  std::function<void(double x, double y)> OnShowPos1;
  std::function<void(double x, double y)> OnShowPos2;
  // The origin was changed by panning.
  std::function<void()> OnOrigXChange;
  std::function<void()> OnOrigY1Change;
  std::function<void()> OnOrigY2Change;
  // Something shown changed: the window repaints.
  std::function<void()> OnInvalidate;
  // After a new size is laid out (the divisions may have changed).
  std::function<void()> OnResize;

  // Text is measured by the window's font; without a window by a fixed
  // measure. The measure must outlive its use here (SetTextMeasure(nullptr)
  // goes back to the fixed one).
  void SetTextMeasure(ITextMeasure* measure);
  const TPrintFont& Font() const { return font_; }
  void SetFont(const TPrintFont& font);

  // The value at the left edge (x) and at the bottom edge (y). Raise for a
  // value that is not finite.
  double OriginX() const { return originX_; }
  double OriginY1() const { return originY1_; }
  double OriginY2() const { return originY2_; }
  void SetOriginX(double value);
  void SetOriginY1(double value);
  void SetOriginY2(double value);

  // The value of one division; a value that is not positive and finite
  // raises and the previous one stays.
  double DivValueX() const { return divValueX_; }
  double DivValueY1() const { return divValueY1_; }
  double DivValueY2() const { return divValueY2_; }
  void SetDivValueX(double value);
  void SetDivValueY1(double value);
  void SetDivValueY2(double value);

  // The number of whole divisions shown, from the last layout.
  int DivCountX() const { return divCountX_; }
  int DivCountY() const { return divCountY_; }

  // A division's size in pixels, at least 1.
  int DivWidth() const { return divWidth_; }
  int DivHeigth() const { return divHeigth_; }
  void SetDivWidth(int pixels);
  void SetDivHeigth(int pixels);

  // The value of one pixel on each axis, from the division's value and size.
  double StepX() const { return divValueX_ / divWidth_; }
  double StepY1() const { return divValueY1_ / divHeigth_; }
  double StepY2() const { return divValueY2_ / divHeigth_; }

  // Label width in digits (0 or less hides that axis's value labels) and
  // number format of the labels.
  const TLabelDescriptor& LabelsX() const { return labelsX_; }
  const TLabelDescriptor& LabelsY1() const { return labelsY1_; }
  const TLabelDescriptor& LabelsY2() const { return labelsY2_; }
  void SetLabDigitsX(int digits) { SetLabDigits(labelsX_, digits); }
  void SetLabDigitsY1(int digits) { SetLabDigits(labelsY1_, digits); }
  void SetLabDigitsY2(int digits) { SetLabDigits(labelsY2_, digits); }
  void SetLabFormatX(const std::string& format) { SetLabFormat(labelsX_, format); }
  void SetLabFormatY1(const std::string& format) { SetLabFormat(labelsY1_, format); }
  void SetLabFormatY2(const std::string& format) { SetLabFormat(labelsY2_, format); }

  void SetCaptionX(const std::string& text) { SetCaption(labelsX_, text); }
  void SetCaptionY1(const std::string& text) { SetCaption(labelsY1_, text); }
  void SetCaptionY2(const std::string& text) { SetCaption(labelsY2_, text); }
  // In the program's colours, as TGraphObject::Color.
  void SetCaptionY1Color(uint32_t color);
  void SetCaptionY2Color(uint32_t color);

  const std::string& InfoLabelText() const { return infoText_; }
  void SetInfoLabelText(const std::string& text);

  // Slot 1 to 4; nullptr empties it. Another index raises "Index Error".
  void SetGraphObject(int index, TGraphObject* graph);
  TGraphObject* GraphObject(int index) const;

  // The control's size in pixels; lays it out.
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  int MarginLeft() const { return labelsY1_.HorizontalRoom(); }
  int MarginRight() const { return labelsY2_.HorizontalRoom(); }
  int MarginTop() const { return labelsY1_.VerticalRoom(); }
  int MarginBottom() const { return labelsX_.VerticalRoom(); }
  // The plot area in the control's pixels: its grid from (PlotLeft,
  // PlotTop) to PlotWidth × PlotHeight further, both edges inside it.
  int PlotLeft() const { return plotLeft_; }
  int PlotTop() const { return plotTop_; }
  int PlotWidth() const { return plotWidth_; }
  int PlotHeight() const { return plotHeight_; }
  bool InPlotArea(int x, int y) const;

  // The whole control in its pixels: frame, grid, graphs clipped to the
  // plot area, labels, captions and the information text. The drawing is
  // cleared first and its buffers kept.
  void Render(TPrintDrawing& drawing);

  // The left mouse button, at the control's pixel (x, y) and the screen
  // position the mouse is at. A press in the plot area starts panning and
  // reports the origins; moves while panning shift the origins by the
  // screen pixels moved and answer the screen position the window puts the
  // mouse back to (so panning never runs into the screen's edge); other
  // moves and the release report the point under the mouse.
  void MousePress(int x, int y, TScreenPoint screen);
  std::optional<TScreenPoint> MouseMove(int x, int y, TScreenPoint screen);
  void MouseRelease(int x, int y);
  bool Panning() const { return panning_; }

 private:
  void SetLabDigits(TLabelDescriptor& labels, int digits);
  void SetLabFormat(TLabelDescriptor& labels, const std::string& format);
  void SetCaption(TLabelDescriptor& labels, const std::string& text);
  void SetDivValue(double& target, double value, const char* operation);
  void SetOrigin(double& target, double value, const char* operation);
  void SetDivSize(int& target, int pixels, const char* operation);
  void Layout();
  void PlaceLabels();
  void PlaceCaptions();
  void RenderGraph(TPrintDrawing& drawing, const TGraphObject* graph);
  // The plot area's point (px from the left, py from the bottom) as the
  // control's pixel, and back.
  TDrawPoint ControlPoint(double px, double py) const;
  void ReportPlotPoint(int px, int py);
  void ReportControlPoint(int x, int y);
  void Invalidate();

  TFixedTextMeasure fixedMeasure_;
  ITextMeasure* measure_ = &fixedMeasure_;
  TPrintFont font_;
  double originX_ = 0, originY1_ = 0, originY2_ = 0;
  double divValueX_ = 1.0, divValueY1_ = 1.0, divValueY2_ = 1.0;
  int divCountX_ = 0, divCountY_ = 0;
  int divWidth_ = 50, divHeigth_ = 40;
  TLabelDescriptor labelsX_{TLabelKind::Below};
  TLabelDescriptor labelsY1_{TLabelKind::LeftOf};
  TLabelDescriptor labelsY2_{TLabelKind::RightOf};
  std::string infoText_;
  std::array<TGraphObject*, 4> graphs_{};
  int width_ = 0, height_ = 0;
  int plotLeft_ = 0, plotTop_ = 0, plotWidth_ = 0, plotHeight_ = 0;
  bool panning_ = false;
  TScreenPoint remembered_;
};
