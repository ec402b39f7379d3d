#pragma once
// Measuring text with Qt fonts, for layouts made outside the window layer:
// printed documents on their device, the diagram control on the screen.
#include <QFont>
#include <QPaintDevice>

#include "app/print/PrintDocument.h"

// The font a layout names, its size in the device's pixels; and back.
QFont FontOf(const TPrintFont& font);
TPrintFont PrintFontOf(const QFont& font);

class TQtTextMeasure final : public ITextMeasure {
 public:
  // nullptr measures for the screen.
  explicit TQtTextMeasure(const QPaintDevice* device = nullptr) : device_(device) {}
  int32_t Width(std::string_view text, const TPrintFont& font) override;
  int32_t LineHeight(const TPrintFont& font) override;

 private:
  const QPaintDevice* device_;
};
