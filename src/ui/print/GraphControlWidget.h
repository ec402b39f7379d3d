#pragma once
// The diagram control on the screen: paints the drawing its logic
// (TGraphControl) makes and hands it its size, its font and the left
// mouse button. While the control pans, the mouse is hidden and put back
// where the drag began after every move. The owner keeps the control and
// the widget; the widget takes the control's OnInvalidate and gives the
// control its font's measure for as long as it lives.
#include <QWidget>

#include "app/print/GraphControl.h"
#include "app/print/PrintDrawing.h"
#include "ui/print/QtTextMeasure.h"

class TGraphControlWidget final : public QWidget {
 public:
  explicit TGraphControlWidget(TGraphControl& control, QWidget* parent = nullptr);
  ~TGraphControlWidget() override;

  TGraphControl& Control() { return control_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The cross-hair over the plot area, the arrow elsewhere.
  void ShowCursorAt(QPoint at);

  TGraphControl& control_;
  TQtTextMeasure measure_;
  TPrintDrawing drawing_;  // kept between paints for its buffers
};
