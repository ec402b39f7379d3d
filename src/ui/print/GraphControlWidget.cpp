/*
 * Connects a TGraphControl to a Qt widget. The constructor hands the control a text measure, the
 * widget's font and size, and an OnInvalidate that schedules a repaint; the destructor takes the
 * callback and the measure back. Each paint asks the control to render into the kept drawing and
 * paints it over white at scale 1. Left-button presses, moves and releases go to the control, and
 * during a pan the cursor is blank and moved to the screen point the control returns.
 */
#include "ui/print/GraphControlWidget.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/print/QtDrawingPainter.h"

TGraphControlWidget::TGraphControlWidget(TGraphControl& control, QWidget* parent)
    : QWidget(parent), control_(control) {
  // The widget can be opaque because every paint fills the whole rect white first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without a button held, the position under the mouse is reported too.
  setMouseTracking(true);
  control_.SetTextMeasure(&measure_);
  control_.SetFont(PrintFontOf(font()));
  control_.OnInvalidate = [this] { update(); };
  control_.SetSize(width(), height());
}

TGraphControlWidget::~TGraphControlWidget() {
  control_.OnInvalidate = nullptr;
  control_.SetTextMeasure(nullptr);
}

void TGraphControlWidget::paintEvent(QPaintEvent*) {
  control_.Render(drawing_);
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  PaintDrawing(painter, drawing_, QPointF(0, 0), 1.0, FontOf(control_.Font()));
}

void TGraphControlWidget::resizeEvent(QResizeEvent*) { control_.SetSize(width(), height()); }

void TGraphControlWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) control_.SetFont(PrintFontOf(font()));
  QWidget::changeEvent(event);
}

void TGraphControlWidget::mousePressEvent(QMouseEvent* event) {
  // Other buttons are ignored, so only the left button can start a press or a pan.
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const QPoint screen = event->globalPosition().toPoint();
  control_.MousePress(at.x(), at.y(), {screen.x(), screen.y()});
  // The press on the widget already holds the mouse until the release.
  if (control_.Panning()) setCursor(Qt::BlankCursor);
}

void TGraphControlWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const QPoint screen = event->globalPosition().toPoint();
  const std::optional<TScreenPoint> back = control_.MouseMove(at.x(), at.y(), {screen.x(), screen.y()});
  if (back) QCursor::setPos(back->X, back->Y);
  if (!control_.Panning()) ShowCursorAt(at);
}

void TGraphControlWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  control_.MouseRelease(at.x(), at.y());
  ShowCursorAt(at);
}

void TGraphControlWidget::ShowCursorAt(QPoint at) {
  setCursor(control_.InPlotArea(at.x(), at.y()) ? Qt::CrossCursor : Qt::ArrowCursor);
}
