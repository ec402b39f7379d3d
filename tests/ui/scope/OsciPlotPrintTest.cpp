// Drawings on paper and on images: the painter puts each item where the
// drawing says, in its colour and inside its clip; a document with the
// plot below a page of text prints to a two-page PDF.
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "app/print/PrintDocument.h"
#include "scope/OsciPlot.h"
#include "tests/scope/PlotSignals.h"
#include "tests/ui/QtApp.h"
#include "ui/print/QtDrawingPainter.h"
#include "ui/print/QtPrintTarget.h"

namespace {

TEST(QtDrawingPainter, PaintsEachItemScaledInItsColourAndClip) {
  TestApp();
  TPrintDrawing drawing;
  drawing.Width = 100;
  drawing.Height = 50;
  // A red polyline across the whole width, clipped to x 20..60.
  drawing.AddPolyline(0xFF0000, TDashStyle::Solid, {20, 0, 40, 50}).Points = {{0, 10}, {100, 10}};
  drawing.Lines.push_back({{0, 40}, {100, 40}, 0x0000FF, TDashStyle::Solid});
  drawing.Rectangles.push_back({{70, 20, 10, 10}, 0x00FF00, TDashStyle::Solid, true});
  // Zoomed far in, a graph's neighbouring samples lie far outside: the
  // line y = 0.4 x + 20 from 10^12 left to 10^12 right.
  drawing.AddPolyline(0xFF00FF, TDashStyle::Solid, {0, 0, 100, 50}).Points = {{-1e12, -4e11 + 20}, {1e12, 4e11 + 20}};
  QImage image(300, 150, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    PaintDrawing(painter, drawing, QPointF(50, 25), 2.0, QFont());
  }
  const auto at = [&](double x, double y) { return image.pixel(static_cast<int>(50 + 2 * x), static_cast<int>(25 + 2 * y)); };
  EXPECT_EQ(at(30, 10), 0xFFFF0000u);
  EXPECT_EQ(at(10, 10), 0xFFFFFFFFu) << "left of the clip";
  EXPECT_EQ(at(70, 10), 0xFFFFFFFFu) << "right of the clip";
  EXPECT_EQ(at(20, 40), 0xFF0000FFu);
  EXPECT_EQ(at(75, 25), 0xFF00FF00u);
  EXPECT_EQ(at(90, 25), 0xFFFFFFFFu);
  const auto onLine = [&](double x) {
    const int column = static_cast<int>(50 + 2 * x), row = static_cast<int>(25 + 2 * (0.4 * x + 20));
    for (int dy = -1; dy <= 1; ++dy)
      if (image.pixel(column, row + dy) == 0xFFFF00FFu) return true;
    return false;
  };
  EXPECT_TRUE(onLine(25));
  EXPECT_TRUE(onLine(10));
  EXPECT_TRUE(onLine(60));
}

TEST(QtPrintTarget, PrintsThePlotOnTheNextPageWhenTextFillsTheFirst) {
  TestApp();
  plotkit::MainScheduler scheduler;
  TOsciClient client("Print");
  client.Display.AxisX = {true, 0, 0.001, 0.0, "s"};
  plotkit::Fill(client, 0, plotkit::Sine(1000, 3, 2), 1e-5, 0.0);
  TOsciPlot plot(client, nullptr);
  TPrintDocument document;
  document.Header = "Oscilloscope";
  for (int i = 0; i < 50; ++i) document.AddParagraph("Line " + std::to_string(i));
  document.AddDrawing(PlotPrintDrawing(plot, 17000, 11000));
  document.AddParagraph("General Settings:", true);
  // What the page shows, at 0.06 pixels a page unit: OsciPlotPrint.png.
  QImage preview(1020, 660, QImage::Format_RGB32);
  preview.fill(Qt::white);
  {
    QPainter painter(&preview);
    PaintDrawing(painter, PlotPrintDrawing(plot, 17000, 11000), QPointF(0, 0), 0.06, QFont("Arial"), 1);
  }
  EXPECT_TRUE(preview.save(QString::fromStdString((std::filesystem::path(DV_SCREENSHOT_DIR) / "OsciPlotPrint.png").string())));
  TFixedTextMeasure measure;
  const std::vector<TPrintedPage> pages = document.Layout(measure);
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(pages[1].Drawings.size(), 1u);
  EXPECT_EQ(pages[1].Texts[1].Text, "General Settings:") << "the summary follows the plot";

  const std::filesystem::path pdf = std::filesystem::temp_directory_path() / "OsciPlotPrint.pdf";
  std::filesystem::remove(pdf);
  TQtPdfTarget(pdf.string()).Print(document);
  std::ifstream in(pdf, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  size_t pageObjects = 0;
  for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
    if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pageObjects;
  EXPECT_EQ(pageObjects, 2u);
  std::filesystem::remove(pdf);
}

}  // namespace
