/*
 * Paints a TPrintDrawing with a QPainter, mapping each drawing coordinate to at + p * scale; for
 * example, point (10, 5) at scale 2 from (100, 0) lands on (120, 10). Lines, polylines, rectangles
 * and texts are drawn in that order, so later kinds lie over earlier ones. The painter's state is
 * saved and restored around it all.
 */
#include "ui/print/QtDrawingPainter.h"

#include <QFontMetricsF>
#include <QPolygonF>
#include <cmath>
#include <vector>

#include "ui/QtText.h"

// Takes 0xRRGGBB; for example, 0x336699 gives red 0x33, green 0x66 and blue 0x99, and bits above
// the low 24 are ignored.
QColor RgbColor(uint32_t rgb) { return QColor::fromRgb(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF); }

namespace {

Qt::PenStyle StyleOf(TDashStyle dash) {
  switch (dash) {
    case TDashStyle::Dot:
      return Qt::DotLine;
    case TDashStyle::Dash:
      return Qt::DashLine;
    default:
      return Qt::SolidLine;
  }
}

}  // namespace

void PaintDrawing(QPainter& painter, const TPrintDrawing& drawing, QPointF at, double scale, const QFont& font,
                  double penWidth) {
  const auto point = [&](const TDrawPoint& p) { return QPointF(at.x() + p.X * scale, at.y() + p.Y * scale); };
  const auto rect = [&](const TDrawRect& r) { return QRectF(point({r.X, r.Y}), QSizeF(r.Width * scale, r.Height * scale)); };
  const auto pen = [&](uint32_t color, TDashStyle dash) {
    QPen p(RgbColor(color), penWidth, StyleOf(dash));
    // A pen width of 0 becomes a cosmetic pen, which stays one pixel thin whatever the painter's
    // transform.
    p.setCosmetic(penWidth == 0);
    painter.setPen(p);
  };
  painter.save();
  painter.setBrush(Qt::NoBrush);
  for (const TDrawLine& line : drawing.Lines) {
    pen(line.Color, line.Dash);
    painter.drawLine(point(line.From), point(line.To));
  }
  // One buffer for every polyline of every paint: a redraw converts the
  // points without allocating.
  static thread_local QPolygonF polygon;
  for (const TDrawPolyline& polyline : drawing.Polylines) {
    if (polyline.Points.size() < 2) continue;
    polygon.resize(static_cast<qsizetype>(polyline.Points.size()));
    for (size_t i = 0; i < polyline.Points.size(); ++i) polygon[static_cast<qsizetype>(i)] = point(polyline.Points[i]);
    pen(polyline.Color, polyline.Dash);
    // An empty Clip means unclipped. Clipping is switched off after each polyline, so it never
    // carries over to the next shape.
    if (!polyline.Clip.Empty()) painter.setClipRect(rect(polyline.Clip));
    painter.drawPolyline(polygon);
    painter.setClipping(false);
  }
  for (const TDrawRectangle& r : drawing.Rectangles) {
    if (r.Filled) {
      painter.fillRect(rect(r.Rect), RgbColor(r.Color));
    } else {
      pen(r.Color, r.Dash);
      painter.drawRect(rect(r.Rect));
    }
  }
  for (const TDrawText& text : drawing.Texts) {
    QFont f = font;
    // The size is scaled and rounded to at least 1 pixel; for example, size 9 at scale 0.5 gives
    // lround(4.5) = 5.
    if (text.Size > 0) f.setPixelSize(std::max(1, static_cast<int>(std::lround(text.Size * scale))));
    painter.setFont(f);
    painter.setPen(RgbColor(text.Color));
    const QString shown = ToQt(text.Text);
    const QFontMetricsF metrics(f, painter.device());
    const double width = metrics.horizontalAdvance(shown);
    const QPointF anchor = point(text.At);
    double x = anchor.x();
    if (text.Horz == THorzAnchor::Center) x -= width / 2;
    if (text.Horz == THorzAnchor::Right) x -= width;
    // drawText takes the baseline, so the top anchor adds the ascent; Middle and Bottom then move
    // the text up by half or all of the line height.
    double y = anchor.y() + metrics.ascent();
    if (text.Vert == TVertAnchor::Middle) y -= metrics.height() / 2;
    if (text.Vert == TVertAnchor::Bottom) y -= metrics.height();
    painter.drawText(QPointF(x, y), shown);
  }
  painter.restore();
}
