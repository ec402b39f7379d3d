#pragma once
// Painting a vector drawing with QPainter: the plot on the screen, and
// drawings on printed pages.
#include <QColor>
#include <QFont>
#include <QPainter>

#include "app/print/PrintDrawing.h"

// A drawing's colour (0xRRGGBB).
QColor RgbColor(uint32_t rgb);

// The drawing's point (x, y) goes to at + (x, y) × scale. penWidth is in
// device units, 0 for the thinnest line the device draws; a text of size 0
// keeps font's size.
void PaintDrawing(QPainter& painter, const TPrintDrawing& drawing, QPointF at, double scale, const QFont& font,
                  double penWidth = 0);
