/*
 * Maps layout fonts to QFonts sized in pixels and back, and measures width and line spacing with
 * QFontMetricsF on the given device, rounding each up to whole units.
 */
#include "ui/print/QtTextMeasure.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <cmath>

#include "ui/QtText.h"

QFont FontOf(const TPrintFont& font) {
  QFont qfont(ToQt(font.Name));
  qfont.setPixelSize(font.Size);
  qfont.setBold(font.Bold);
  return qfont;
}

TPrintFont PrintFontOf(const QFont& font) {
  // QFontInfo reports the matched font's pixel size, even for a font set in points.
  return {FromQt(font.family()), static_cast<int32_t>(QFontInfo(font).pixelSize()), font.bold()};
}

int32_t TQtTextMeasure::Width(std::string_view text, const TPrintFont& font) {
  return static_cast<int32_t>(std::ceil(QFontMetricsF(FontOf(font), device_).horizontalAdvance(ToQt(text))));
}

int32_t TQtTextMeasure::LineHeight(const TPrintFont& font) {
  return static_cast<int32_t>(std::ceil(QFontMetricsF(FontOf(font), device_).lineSpacing()));
}
