#pragma once
// The program's colours are integers R | G << 8 | B << 16, as the
// configuration and recording files keep them; at the Qt edge they are
// QColors. Values outside that range (the old "system colours") take a
// colour of the palette instead.
#include <QColor>
#include <cstdint>

inline QColor ColorOf(int64_t color, const QColor& fallback) {
  if (color < 0 || color > 0xFFFFFF) return fallback;
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

inline int64_t ColorValue(const QColor& color) {
  return color.red() | (color.green() << 8) | (static_cast<int64_t>(color.blue()) << 16);
}
