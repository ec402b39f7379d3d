// Redrawing the oscilloscope's plot, goal under 10 ms a redraw: four
// channels of 65,535 samples and one channel of 1,000,000, each as the
// drawing alone (what the plot core computes) and as drawing plus QPainter
// painting into a 1000 × 600 image offscreen. Every redraw follows a wheel
// zoom, so no two compute the same view; the one-off reading of a new
// recording (Refresh) is shown beside them.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "Stats.h"
#include "runtime/MxTimer.h"
#include "scope/OsciPlot.h"
#include "tests/scope/PlotSignals.h"
#include "ui/print/QtDrawingPainter.h"

namespace {

constexpr double kGoalMs = 10.0;
constexpr int kRuns = 60;
constexpr int kWidth = 1000, kHeight = 600;

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Wall-clock and this thread's CPU time of one run: on a busy machine the
// wall clock counts the time others ran, the CPU time does not.
struct TTimes {
  std::vector<double> wall, cpu;
};

void Time(TTimes& times, const std::function<void()>& work) {
  QElapsedTimer clock;
  const double cpu = ThreadCpuMs();
  clock.start();
  work();
  times.wall.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  times.cpu.push_back(ThreadCpuMs() - cpu);
}

void Report(const std::string& what, TTimes& times) {
  const bench::Summary wall = bench::Summarize(times.wall);
  const bench::Summary cpu = bench::Summarize(times.cpu);
  std::printf("%-40s wall median %6.2f worst %6.2f ms | cpu median %6.2f worst %6.2f ms | goal < %.0f ms: wall %s, "
              "cpu %s\n",
              what.c_str(), wall.median, wall.max, cpu.median, cpu.max, kGoalMs, bench::Verdict(wall.max < kGoalMs),
              bench::Verdict(cpu.max < kGoalMs));
}

void Measure(const char* name, TOsciClient& client) {
  TOsciPlot plot(client, nullptr);
  plot.SetViewSize(kWidth, kHeight);
  TTimes refresh;
  for (int i = 0; i < 5; ++i) Time(refresh, [&] { plot.Refresh(); });
  std::printf("%s: reading a new recording (once per recording) wall median %.2f ms, cpu median %.2f ms\n", name,
              bench::Summarize(refresh.wall).median, bench::Summarize(refresh.cpu).median);

  TPrintDrawing drawing;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const QFont font;
  TTimes alone, painted;
  // Zoom in step by step towards the middle and back out, so every redraw
  // computes a new view, from the whole recording down to a few samples
  // per pixel.
  for (int run = 0; run < kRuns; ++run) {
    plot.Wheel(kWidth / 2.0, kHeight / 2.0, run < kRuns / 2 ? 0.5 : -0.5);
    Time(alone, [&] { plot.Render(drawing, kWidth, kHeight); });
    Time(painted, [&] {
      plot.Render(drawing, kWidth, kHeight);
      image.fill(Qt::white);
      QPainter painter(&image);
      PaintDrawing(painter, drawing, QPointF(0, 0), 1.0, font);
    });
  }
  size_t points = 0;
  for (const TDrawPolyline& line : drawing.Polylines) points += line.Points.size();
  std::printf("%s: %zu points drawn at the last view; first redraw %.2f ms painted (whole recording in view)\n", name,
              points, painted.wall.front());
  Report(std::string(name) + ", drawing alone", alone);
  Report(std::string(name) + ", drawing + QPainter", painted);
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  plotkit::MainScheduler scheduler;
  {
    TOsciClient four("Four channels");
    four.Display.AxisX = {true, 0, 0.065535 / 10, 0.0, "s"};
    for (int c = 0; c < 4; ++c) {
      four.Display.Channels[static_cast<size_t>(c)] = {true, 255 << (8 * (c % 3)), 0.5, 0.0, ""};
      plotkit::Fill(four, c, c % 2 == 0 ? plotkit::Sine(65535, 1.5, 7 + c) : plotkit::Noise(65535), 1e-6, 0.0);
    }
    Measure("4 x 65,535 samples", four);
  }
  {
    TOsciClient one("One channel");
    one.Display.AxisX = {true, 0, 0.1, 0.0, "s"};
    one.Display.Channels[0] = {true, 255, 0.5, 0.0, ""};
    plotkit::Fill(one, 0, plotkit::Noise(1000000), 1e-6, 0.0);
    Measure("1,000,000 samples", one);
  }
  TMxTimerQueue::Instance().Shutdown();
  return 0;
}
