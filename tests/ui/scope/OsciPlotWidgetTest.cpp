// The plot widget offscreen: a ramp and a sine painted where the plot's
// mapping puts them and nowhere outside the plot area, and the mouse and
// keys reaching the plot. Screenshots: OsciPlot.png, OsciPlotCursors.png,
// OsciPlotXY.png in the build folder.
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <filesystem>

#include <gtest/gtest.h>

#include "scope/OsciPlot.h"
#include "tests/scope/PlotSignals.h"
#include "tests/ui/QtApp.h"
#include "ui/scope/OsciPlotWidget.h"
#include "units/UnitManager.h"

namespace {

constexpr QRgb kRampColor = 0xFFFF0000;  // red: the settings' 255
constexpr QRgb kSineColor = 0xFF008000;  // green: the settings' 32768

class OsciPlotWidgetTest : public ::testing::Test {
 protected:
  OsciPlotWidgetTest() : client("Plot") {
    TestApp();
    client.Display.AxisX = {true, 0, 0.001, 0.0, "ms"};  // 0 to 10 ms
    client.Display.Channels[0] = {true, 255, 2.5, 10.0, ""};
    client.Display.Channels[1] = {true, 32768, 0.5, 0.0, ""};
    // 10001 samples 1 µs apart: a ramp 0..20 V (leaving the top of its
    // axis at 20 V) and two periods of a 1.5 A sine.
    plotkit::Fill(client, 0, plotkit::Ramp(10001, 20), 1e-6, 0.0);
    plotkit::Fill(client, 1, plotkit::Sine(10001, 1.5, 2), 1e-6, 0.0, "A");
    plot.Refresh();
  }

  QImage Shot(QWidget& widget, const char* name) {
    const QPixmap shot = widget.grab();
    const std::filesystem::path file = std::filesystem::path(DV_SCREENSHOT_DIR) / name;
    EXPECT_TRUE(shot.save(QString::fromStdString(file.string()), "PNG"));
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
  }

  // A pixel of colour within two pixels of (x, y).
  static bool Near(const QImage& image, double x, double y, QRgb color) {
    for (int dx = -2; dx <= 2; ++dx)
      for (int dy = -2; dy <= 2; ++dy)
        if (image.pixel(static_cast<int>(x) + dx, static_cast<int>(y) + dy) == color) return true;
    return false;
  }

  TDisplayUnit ms{"ms", 0.0, 1000.0, "Metric"};
  plotkit::MainScheduler scheduler;
  TOsciClient client;
  TOsciPlot plot{client, [this](const std::string& name) { return name == "ms" ? &ms : nullptr; }};
};

TEST_F(OsciPlotWidgetTest, PaintsTheGraphsWhereTheMappingSaysAndOnlyInsideThePlot) {
  TOsciPlotWidget widget(plot);
  widget.resize(1000, 600);
  widget.show();
  const QImage image = Shot(widget, "OsciPlot.png");
  const TPlotMapping map = plot.View();
  // Inside the frame, which covers the edges.
  for (int i = 500; i < 10000; i += 500) {
    const double t = i * 1e-3;  // ms
    const double ramp = 20.0 * i / 10000;
    if (ramp < 19.5) {
      EXPECT_TRUE(Near(image, map.H(t), map.V[0](ramp), kRampColor)) << "ramp at " << t << " ms";
    }
    const TOsciChannelViewer& sine = plot.Viewer(1);
    EXPECT_TRUE(Near(image, map.H(t), map.V[1](sine.Y(i)), kSineColor)) << "sine at " << t << " ms";
  }
  // The ramp runs past the top of its axis and the end of the recording
  // reaches the right edge: neither may paint outside the plot area. The
  // labels in the ramp's colour stand left of the area.
  const QRect area(static_cast<int>(map.Area.X), static_cast<int>(map.Area.Y), static_cast<int>(map.Area.Width) + 2,
                   static_cast<int>(map.Area.Height) + 2);
  int outside = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = area.left(); x < image.width(); ++x)
      if (!area.contains(x, y) && (image.pixel(x, y) == kRampColor || image.pixel(x, y) == kSineColor)) ++outside;
  EXPECT_EQ(outside, 0);
  EXPECT_FALSE(Near(image, map.H(5.0), map.V[0](12.0), kRampColor)) << "not where the ramp is not";
}

TEST_F(OsciPlotWidgetTest, MouseAndKeysReachThePlot) {
  TOsciPlotWidget widget(plot);
  widget.resize(1000, 600);
  widget.show();
  int changes = 0;
  widget.OnViewChanged = [&] { ++changes; };
  TPlotMapping map = plot.View();
  // A left drag from 2 ms to 4 ms zooms the x axis to it (to the pixel).
  const int left = static_cast<int>(map.H(2.0)), right = static_cast<int>(map.H(4.0));
  QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(left, 100));
  QTest::mouseMove(&widget, QPoint(static_cast<int>(map.H(3.0)), 200));
  QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(right, 300));
  EXPECT_NEAR(client.Display.AxisX.Offset, map.H.Inverse(left) / 1000, 1e-12);
  EXPECT_NEAR(client.Display.AxisX.DivWidth, (map.H.Inverse(right) - map.H.Inverse(left)) / 10000, 1e-12);
  EXPECT_NEAR(client.Display.AxisX.DivWidth, 0.0002, 3e-6);
  EXPECT_GT(changes, 0);

  const double divWidth = client.Display.AxisX.DivWidth;
  QWheelEvent wheel(QPointF(500, 300), widget.mapToGlobal(QPointF(500, 300)), {}, QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&widget, &wheel);
  EXPECT_NEAR(client.Display.AxisX.DivWidth, divWidth * 1.25, 1e-12) << "a notch back zooms out";

  QTest::keyClick(&widget, Qt::Key_Minus);
  EXPECT_NEAR(client.Display.AxisX.DivWidth, divWidth * 2.5, 1e-12);
  QTest::keyClick(&widget, Qt::Key_C);
  EXPECT_TRUE(plot.CursorsOn());
  Shot(widget, "OsciPlotCursors.png");
  QTest::keyClick(&widget, Qt::Key_X);
  EXPECT_TRUE(plot.XY());
  EXPECT_EQ(plot.XYGraphX(), 0);
  EXPECT_EQ(plot.XYGraphY(), 1);
  client.Display.Channels[0] = {true, 255, 2.5, 10.0, ""};
  client.Display.Channels[1] = {true, 32768, 0.5, 0.0, ""};
  const QImage xy = Shot(widget, "OsciPlotXY.png");
  map = plot.View();
  // Sample 1250: the ramp at 2.5 V against the sine at its peak.
  EXPECT_TRUE(Near(xy, map.H(plot.Viewer(0).Y(1250)), map.V[1](plot.Viewer(1).Y(1250)), kSineColor));
}

}  // namespace
