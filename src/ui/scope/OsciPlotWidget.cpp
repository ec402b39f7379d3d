/*
 * Shows a TOsciPlot on the screen. Each paint renders the plot into a reused TPrintDrawing and
 * paints it with PaintDrawing at scale 1 on a white background. Mouse, wheel and key events go to
 * the plot, then Changed repaints and calls OnViewChanged. The plot's view size is set at
 * construction, on resize and again before each render.
 */
#include "ui/scope/OsciPlotWidget.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "scope/OsciPlot.h"
#include "ui/print/QtDrawingPainter.h"

namespace {

// One notch of a mouse wheel.
constexpr double kWheelNotch = 120.0;

TPlotButton ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return TPlotButton::Left;
    case Qt::MiddleButton:
      return TPlotButton::Middle;
    default:
      // Any other button counts as Right.
      return TPlotButton::Right;
  }
}

}  // namespace

TOsciPlotWidget::TOsciPlotWidget(TOsciPlot& plot, QWidget* parent) : QWidget(parent), plot_(plot) {
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent fills its whole rect, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 150);
  plot_.SetViewSize(width(), height());
}

void TOsciPlotWidget::paintEvent(QPaintEvent*) {
  plot_.SetViewSize(width(), height());
  plot_.Render(drawing_, width(), height());
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  PaintDrawing(painter, drawing_, QPointF(0, 0), 1.0, font());
}

void TOsciPlotWidget::resizeEvent(QResizeEvent*) { plot_.SetViewSize(width(), height()); }

void TOsciPlotWidget::mousePressEvent(QMouseEvent* event) {
  plot_.MousePress(ButtonOf(event->button()), event->position().x(), event->position().y());
}

void TOsciPlotWidget::mouseMoveEvent(QMouseEvent* event) {
  // Moves with no button held are ignored: only drags reach the plot.
  if (event->buttons() == Qt::NoButton) return;
  plot_.MouseMove(event->position().x(), event->position().y());
  Changed();
}

void TOsciPlotWidget::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = plot_.MouseRelease(event->position().x(), event->position().y());
  Changed();
  // The menu opens only when the plot reports the release as a click rather than a drag, and only
  // for the right button.
  if (click && event->button() == Qt::RightButton) ShowMenu(event->globalPosition().toPoint());
}

void TOsciPlotWidget::wheelEvent(QWheelEvent* event) {
  // A wheel gives 120 per notch: one notch up passes 1.0, down -1.0, a half-notch scroll 0.5.
  plot_.Wheel(event->position().x(), event->position().y(), event->angleDelta().y() / kWheelNotch);
  Changed();
}

void TOsciPlotWidget::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_C:
      plot_.SetCursors(!plot_.CursorsOn());
      break;
    case Qt::Key_X:
      plot_.ToggleXY();
      break;
    case Qt::Key_Minus:
      plot_.ZoomOut();
      break;
    default:
      // Other keys go to QWidget and cause no repaint.
      QWidget::keyPressEvent(event);
      return;
  }
  Changed();
}

void TOsciPlotWidget::Changed() {
  update();
  if (OnViewChanged) OnViewChanged();
}

void TOsciPlotWidget::ShowMenu(QPoint at) {
  QMenu menu(this);
  menu.addAction("Zoom Out", [this] { plot_.ZoomOut(); });
  QAction* cursors = menu.addAction("Cursors", [this] { plot_.SetCursors(!plot_.CursorsOn()); });
  cursors->setCheckable(true);
  cursors->setChecked(plot_.CursorsOn());
  QAction* xy = menu.addAction("XY Mode", [this] { plot_.ToggleXY(); });
  xy->setCheckable(true);
  xy->setChecked(plot_.XY());
  // A dismissed menu returns nullptr, so nothing changes.
  if (menu.exec(at) != nullptr) Changed();
}
