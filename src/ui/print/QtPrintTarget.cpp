/*
 * Prints laid-out documents into a PDF file or on a QPrinter, both through Paint. Paint lays the
 * document out with a TQtTextMeasure on a device of 2540 units per inch, then draws each page's
 * texts and drawings, calling the caller's newPage between pages. The PDF target gives its writer
 * that resolution, so page units are device units. The printer target scales its painter to 1/100
 * mm and measures on an in-memory PDF writer of the same resolution.
 */
#include "ui/print/QtPrintTarget.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <cmath>

#include "runtime/Exception.h"
#include "ui/QtText.h"
#include "ui/print/QtDrawingPainter.h"
#include "ui/print/QtTextMeasure.h"

namespace {

// 2540 device units per inch: one unit is 1/100 mm.
constexpr int kUnitsPerInch = 2540;
// Drawings' lines are 0.15 mm wide on paper.
constexpr double kDrawingPen = 15;

// Paints every page; device is in 1/100 mm units (scaled by the caller).
void Paint(QPainter& painter, QPaintDevice& device, const TPrintDocument& document,
           const std::function<void()>& newPage) {
  TQtTextMeasure measure(&device);
  const std::vector<TPrintedPage> pages = document.Layout(measure);
  TPrintFont normal = document.Font;
  normal.Bold = false;
  TPrintFont bold = document.Font;
  bold.Bold = true;
  const QFont normalFont = FontOf(normal);
  const QFont boldFont = FontOf(bold);
  // Layout places each text by its top edge, and drawText wants a baseline, so the normal font's
  // ascent is added, truncated to whole units.
  const int ascent = static_cast<int>(QFontMetricsF(normalFont, &device).ascent());
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) newPage();
    painter.setPen(Qt::black);  // a drawing of the page before leaves its pen
    for (const TPrintedText& text : pages[i].Texts) {
      QFont font = text.Bold ? boldFont : normalFont;
      if (text.Size > 0) font.setPixelSize(text.Size);
      painter.setFont(font);
      // The painter's origin is the margin corner, while layout counts from the paper's corner: a
      // text at X 2500 with a 2000 left margin is drawn at 500.
      const QPointF at(text.X - document.Page.Left, text.Y - document.Page.Top + ascent);
      if (text.LeadLength == 0) {
        painter.drawText(at, ToQt(text.Text));
        continue;
      }
      const QString lead = ToQt(text.Text.substr(0, text.LeadLength));
      painter.setPen(RgbColor(text.LeadColor));
      painter.drawText(at, lead);
      painter.setPen(Qt::black);
      // The rest is drawn where the coloured lead ends, measured on the same device: a lead 420
      // units wide puts it at at.x() + 420.
      painter.drawText(at + QPointF(QFontMetricsF(font, &device).horizontalAdvance(lead), 0),
                       ToQt(text.Text.substr(text.LeadLength)));
    }
    for (const TPrintedDrawing& drawing : pages[i].Drawings)
      PaintDrawing(painter, *drawing.Drawing, QPointF(drawing.X - document.Page.Left, drawing.Y - document.Page.Top),
                   drawing.Scale, normalFont, kDrawingPen * drawing.Scale);
  }
}

}  // namespace

void TQtPdfTarget::Print(const TPrintDocument& document) {
  const QString temporary = ToQt(path_ + ".tmp");
  {
    QPdfWriter writer(temporary);
    writer.setResolution(kUnitsPerInch);
    // Page sizes are kept in 1/100 mm: a width of 21000 becomes 210 mm.
    writer.setPageSize(QPageSize(QSizeF(document.Page.Width / 100.0, document.Page.Height / 100.0),
                                 QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(document.Page.Left / 100.0, document.Page.Top / 100.0,
                                    document.Page.Right / 100.0, document.Page.Bottom / 100.0),
                          QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&writer)) throw Exception("can't write the PDF file " + path_);
    Paint(painter, writer, document, [&] { writer.newPage(); });
    painter.end();
  }
  // QFile::rename refuses an existing target, so the old file is removed first.
  QFile::remove(ToQt(path_));
  if (!QFile::rename(temporary, ToQt(path_))) {
    QFile::remove(temporary);
    throw Exception("can't write the PDF file " + path_);
  }
}

void TQtPrinterTarget::Print(const TPrintDocument& document) {
  QPrinter& printer = *printer_;
  printer.setPageMargins(QMarginsF(document.Page.Left / 100.0, document.Page.Top / 100.0, document.Page.Right / 100.0,
                                   document.Page.Bottom / 100.0),
                         QPageLayout::Millimeter);
  QPainter painter;
  if (!painter.begin(&printer)) throw Exception("the printer can't be used");
  // Device pixels per 1/100 mm: a 1200 dpi printer gives 1200 / 2540 ≈ 0.47.
  const double scale = printer.resolution() / static_cast<double>(kUnitsPerInch);
  painter.scale(scale, scale);
  // Measured at the printer's resolution, drawn in 1/100 mm: a text's width
  // in device units is scaled back.
  QBuffer nowhere;
  // Measuring device with the painter's 2540 units per inch, so widths and line heights come out
  // in 1/100 mm.
  QPdfWriter metrics(&nowhere);
  metrics.setResolution(kUnitsPerInch);
  Paint(painter, metrics, document, [&] { printer.newPage(); });
  painter.end();
}

std::unique_ptr<IPrintTarget> ChoosePrinter(QWidget* parent) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialog(printer.get(), parent);
  // A cancelled dialog gives no target, and the QPrinter is freed with its unique_ptr.
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  return std::make_unique<TQtPrinterTarget>(std::move(printer));
}

void InstallQtScriptPrinter() {
  SetScriptPrinter([] { return std::make_unique<TQtPrinterTarget>(std::make_unique<QPrinter>(QPrinter::HighResolution)); });
}

void RemoveQtScriptPrinter() { SetScriptPrinter(nullptr); }
