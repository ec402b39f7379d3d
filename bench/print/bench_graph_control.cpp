// The diagram control laid out and painted at 1920 × 1080, goal under 16 ms
// a frame: two graphs of one point per pixel column (the curve view's
// longest curves come to about that at full width), every frame after a
// pan so no two frames draw the same view. Shown as the layout and drawing
// alone and as drawing plus QPainter painting into an offscreen image.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

#include "Stats.h"
#include "app/print/GraphControl.h"
#include "ui/print/QtDrawingPainter.h"
#include "ui/print/QtTextMeasure.h"

namespace {

constexpr double kGoalMs = 16.0;
constexpr int kFrames = 60;
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kPoints = 4096;  // the longest joined curve

// A graph of kPoints samples one unit apart, pulled as the control asks.
struct TSampledGraph {
  TSampledGraph(std::function<double(double)> f, uint32_t color, bool useY2) : function(std::move(f)) {
    graph.Color = color;
    graph.UseY2 = useY2;
    graph.OnSetFirst = [this](double x) { next = std::max(0.0, std::floor(x)); };
    graph.OnGetValue = [this]() -> std::optional<TGraphPoint> {
      if (next >= kPoints) return std::nullopt;
      const double x = next++;
      return TGraphPoint{x, function(x)};
    };
  }
  std::function<double(double)> function;
  double next = 0;
  TGraphObject graph;
};

double Ms(const std::function<void()>& work) {
  QElapsedTimer clock;
  clock.start();
  work();
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void Report(const char* what, std::vector<double> times) {
  const bench::Summary s = bench::Summarize(times);
  std::printf("%-34s median %6.2f worst %6.2f ms | goal < %.0f ms: %s\n", what, s.median, s.max, kGoalMs,
              bench::Verdict(s.max < kGoalMs));
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TQtTextMeasure measure;
  TGraphControl control;
  control.SetTextMeasure(&measure);
  control.SetCaptionX("Time [ms]");
  control.SetCaptionY1("Position [mm]");
  control.SetCaptionY2("Speed [mm/s]");
  control.SetDivValueX(100);
  control.SetOriginY1(-1000);
  control.SetDivValueY1(100);
  control.SetDivValueY2(10);
  TSampledGraph sine([](double x) { return 900 * std::sin(2 * std::numbers::pi * x / 1000); }, 255, false);
  TSampledGraph ramp([](double x) { return x / 50; }, 0x008000, true);
  control.SetGraphObject(1, &sine.graph);
  control.SetGraphObject(2, &ramp.graph);

  TPrintDrawing drawing;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const QFont font = FontOf(control.Font());
  std::vector<double> alone, painted;
  for (int frame = 0; frame < kFrames; ++frame) {
    control.SetOriginX(frame * 7.0);
    alone.push_back(Ms([&] {
      control.SetSize(kWidth, kHeight);
      control.Render(drawing);
    }));
    painted.push_back(Ms([&] {
      control.SetSize(kWidth, kHeight);
      control.Render(drawing);
      image.fill(Qt::white);
      QPainter painter(&image);
      PaintDrawing(painter, drawing, QPointF(0, 0), 1.0, font);
    }));
  }
  size_t points = 0;
  for (const TDrawPolyline& line : drawing.Polylines) points += line.Points.size();
  std::printf("diagram %d x %d, two graphs of %d points, %zu drawn in the last frame; first frame painted %.2f ms\n",
              kWidth, kHeight, kPoints, points, painted.front());
  Report("layout + drawing", alone);
  Report("layout + drawing + QPainter", painted);
  return 0;
}
