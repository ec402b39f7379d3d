// The diagram control offscreen: two graphs painted where the control's
// mapping puts them and nowhere outside the plot area, the frame and the
// dotted grid, and a drag with the left button panning the origins.
// Screenshot: GraphControl.png in the build folder.
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <numbers>

#include <gtest/gtest.h>

#include "app/print/GraphControl.h"
#include "tests/ui/QtApp.h"
#include "ui/print/GraphControlWidget.h"

namespace {

constexpr QRgb kSineColor = 0xFFFF0000;  // the program's 255
constexpr QRgb kRampColor = 0xFF008000;  // the program's 0x008000
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

// A function sampled every millisecond from where the control asks to start.
struct TSampledGraph {
  TSampledGraph(double (*f)(double), uint32_t color, bool useY2) : function(f) {
    graph.Color = color;
    graph.UseY2 = useY2;
    graph.OnSetFirst = [this](double x) { next = std::max(0.0, std::floor(x)); };
    graph.OnGetValue = [this]() -> std::optional<TGraphPoint> {
      if (next > 200) return std::nullopt;
      const double x = next++;
      return TGraphPoint{x, function(x)};
    };
  }
  double (*function)(double);
  double next = 0;
  TGraphObject graph;
};

double Sine(double ms) { return 2.5 * std::sin(2 * std::numbers::pi * ms / 40); }
double Ramp(double ms) { return 0.6 * ms; }

class GraphControlWidgetTest : public ::testing::Test {
 protected:
  GraphControlWidgetTest() {
    TestApp();
    control.SetCaptionX("Time [ms]");
    control.SetCaptionY1("U [V]");
    control.SetCaptionY1Color(255);
    control.SetCaptionY2("I [A]");
    control.SetCaptionY2Color(0x008000);
    control.SetInfoLabelText("two graphs");
    control.SetDivValueX(10);
    control.SetOriginY1(-2);
    control.SetDivValueY1(0.5);
    control.SetDivValueY2(5);
    control.SetGraphObject(1, &sine.graph);
    control.SetGraphObject(2, &ramp.graph);
  }

  QImage Shot(QWidget& widget, const char* name) {
    const QPixmap shot = widget.grab();
    const std::filesystem::path file = std::filesystem::path(DV_SCREENSHOT_DIR) / name;
    EXPECT_TRUE(shot.save(QString::fromStdString(file.string()), "PNG"));
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
  }

  // The widget's pixel of a value pair on the first or second y axis.
  QPoint PixelOf(double x, double y, bool useY2) const {
    const double px = std::nearbyint((x - control.OriginX()) / control.StepX());
    const double py = useY2 ? std::nearbyint((y - control.OriginY2()) / control.StepY2())
                            : std::nearbyint((y - control.OriginY1()) / control.StepY1());
    return {control.PlotLeft() + static_cast<int>(px), control.PlotTop() + control.PlotHeight() - static_cast<int>(py)};
  }

  static bool Near(const QImage& image, QPoint at, QRgb color) {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (image.pixel(at.x() + dx, at.y() + dy) == color) return true;
    return false;
  }

  TGraphControl control;
  TSampledGraph sine{Sine, 255, false};
  TSampledGraph ramp{Ramp, 0x008000, true};
};

TEST_F(GraphControlWidgetTest, PaintsTwoGraphsInsideTheFramedDottedGrid) {
  TGraphControlWidget widget(control);
  widget.resize(640, 420);
  widget.show();
  const QImage image = Shot(widget, "GraphControl.png");
  ASSERT_GE(control.DivCountX(), 6);
  ASSERT_GE(control.DivCountY(), 6);
  const int left = control.PlotLeft(), top = control.PlotTop();
  const int right = left + control.PlotWidth(), bottom = top + control.PlotHeight();

  // Both graphs where the mapping puts them, while they stay in the plot.
  for (int ms = 2; ms < 10 * control.DivCountX(); ms += 3) {
    if (std::abs(Sine(ms)) < 1.9) {
      EXPECT_TRUE(Near(image, PixelOf(ms, Sine(ms), false), kSineColor)) << "sine at " << ms << " ms";
    }
    if (Ramp(ms) < 5 * control.DivCountY() - 1) {
      EXPECT_TRUE(Near(image, PixelOf(ms, Ramp(ms), true), kRampColor)) << "ramp at " << ms << " ms";
    }
  }
  EXPECT_FALSE(Near(image, PixelOf(20, 1.5, false), kSineColor)) << "not where the sine is not";

  // The sine leaves the top and the bottom and the ramp the top: over the
  // plot's columns no graph shows above or below the area (the coloured
  // captions stand beside it).
  int outside = 0;
  for (int x = left + 1; x < right; ++x)
    for (int y = 0; y < image.height(); ++y)
      if ((y < top || y > bottom) && (image.pixel(x, y) == kSineColor || image.pixel(x, y) == kRampColor)) ++outside;
  EXPECT_EQ(outside, 0);

  // The frame is solid, an inner grid line dotted.
  for (int y = top + 2; y < top + control.DivHeigth(); ++y) EXPECT_EQ(image.pixel(right, y), kBlack) << y;
  int black = 0, white = 0;
  for (int y = top + 2; y < top + control.DivHeigth() - 2; ++y) {
    const QRgb pixel = image.pixel(left + 3 * control.DivWidth(), y);
    black += pixel == kBlack;
    white += pixel == kWhite;
  }
  EXPECT_GT(black, 5);
  EXPECT_GT(white, 5);

  // The captions in their axes' colours, left and right of the plot.
  bool redLeft = false, greenRight = false;
  for (int y = 0; y < top; ++y) {
    for (int x = 0; x < left; ++x) redLeft |= image.pixel(x, y) == kSineColor;
    for (int x = right + 1; x < image.width(); ++x) greenRight |= image.pixel(x, y) == kRampColor;
  }
  EXPECT_TRUE(redLeft);
  EXPECT_TRUE(greenRight);
}

TEST_F(GraphControlWidgetTest, DraggingWithTheLeftButtonPansAndReports) {
  TGraphControlWidget widget(control);
  widget.resize(640, 420);
  widget.show();
  control.SetDivValueX(6);
  control.SetDivValueY1(4);
  int xChanges = 0, yChanges = 0;
  control.OnOrigXChange = [&] { ++xChanges; };
  control.OnOrigY1Change = [&] { ++yChanges; };
  std::optional<std::pair<double, double>> shown;
  control.OnShowPos1 = [&](double x, double y) { shown.emplace(x, y); };

  const QPoint start(control.PlotLeft() + 100, control.PlotTop() + 100);
  QTest::mousePress(&widget, Qt::LeftButton, {}, start);
  EXPECT_TRUE(control.Panning());
  EXPECT_EQ(widget.cursor().shape(), Qt::BlankCursor);
  QTest::mouseMove(&widget, start + QPoint(10, 0));
  EXPECT_NEAR(control.OriginX(), -1.2, 1e-12);
  EXPECT_EQ(xChanges, 1);
  QTest::mouseMove(&widget, start + QPoint(0, -20));
  EXPECT_NEAR(control.OriginY1(), -2 - 2, 1e-12);
  EXPECT_EQ(yChanges, 1);
  QTest::mouseRelease(&widget, Qt::LeftButton, {}, start);
  EXPECT_FALSE(control.Panning());
  EXPECT_EQ(widget.cursor().shape(), Qt::CrossCursor);
  ASSERT_TRUE(shown.has_value());
  EXPECT_NEAR(shown->first, -1.2 + 100 * 6.0 / 50, 1e-9);

  // Without a button the point under the mouse is reported.
  QTest::mouseMove(&widget, QPoint(control.PlotLeft(), control.PlotTop() + control.PlotHeight()));
  EXPECT_NEAR(shown->first, -1.2, 1e-9);
  EXPECT_NEAR(shown->second, -4, 1e-9);
}

}  // namespace
