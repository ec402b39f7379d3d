#pragma once
// The oscilloscope's plot on the screen: paints what the plot core draws
// and hands it the mouse, the wheel and the keys. Left drag zooms to a
// rectangle (or moves a cursor), right or middle drag pans, the wheel
// zooms about the mouse; "C" toggles the cursors, "X" the XY mode, "-"
// zooms out; a right click offers the same in a menu. The graph window
// owns the widget and the plot, and redraws it (update()) when the
// recording or the settings change, after TOsciPlot::Refresh.
#include <QWidget>
#include <functional>

#include "app/print/PrintDrawing.h"

class TOsciPlot;

class TOsciPlotWidget final : public QWidget {
 public:
  explicit TOsciPlotWidget(TOsciPlot& plot, QWidget* parent = nullptr);

  // After every zoom, pan or cursor move the window may show the readout
  // or mark its configuration changed.
  std::function<void()> OnViewChanged;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Changed();
  void ShowMenu(QPoint at);

  TOsciPlot& plot_;
  TPrintDrawing drawing_;  // kept between paints for its buffers
};
