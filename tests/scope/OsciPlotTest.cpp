// The oscilloscope's plot without a window: axes from the display
// settings, the channel viewers' start index, the envelope against every
// sample, zoom and pan written back, the cursors' readout and XY mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "scope/OsciPlot.h"
#include "scope/PlotEnvelope.h"
#include "tests/ErrorOf.h"
#include "tests/scope/PlotSignals.h"
#include "units/UnitManager.h"

namespace {

using testkit::ErrorOf;

class OsciPlotTest : public ::testing::Test {
 protected:
  OsciPlotTest() : client("Plot") {
    // The x fields are visibility, colour, division width (2 ms in seconds), start (−10 ms in
    // seconds) and the display unit. The channel rows give visibility, colour, division width,
    // centre and unit.
    client.Display.AxisX = {true, 0, 0.002, -0.01, "ms"};  // −10 ms to 10 ms
    client.Display.Channels[0] = {true, 255, 2.0, 5.0, ""};
    client.Display.Channels[1] = {true, 32768, 0.5, 0.0, ""};
    // 2001 samples 10 µs apart from −10 ms: a ramp 0..20 and a sine.
    plotkit::Fill(client, 0, plotkit::Ramp(2001, 20), 1e-5, -0.01);
    // Channel 1 gets the unit "A"; channel 0's unit is left empty.
    plotkit::Fill(client, 1, plotkit::Sine(2001, 1.5, 4), 1e-5, -0.01, "A");
  }
  TOsciPlot MakePlot() {
    // The unit lookup knows only "ms". Any other unit name gives nullptr, which is how "fortnight"
    // below fails.
    TOsciPlot plot(client, [this](const std::string& name) { return name == "ms" ? &ms : nullptr; });
    plot.SetViewSize(1000, 600);
    return plot;
  }

  // The "ms" unit scales seconds by 1000.
  TDisplayUnit ms{"ms", 0.0, 1000.0, "Metric"};
  plotkit::MainScheduler scheduler;
  TOsciClient client;
};

TEST_F(OsciPlotTest, AxesComeFromTheDisplaySettingsInTheTimeUnit) {
  // Channel 2 is enabled and visible but has no samples, so it is not shown. Channel 1 is hidden.
  client.Channels[2].Enabled = true;  // on, but no samples
  client.Display.Channels[2].Visible = true;
  client.Display.Channels[1].Visible = false;
  TOsciPlot plot = MakePlot();
  const TPlotAxis x = plot.AxisX();
  // −0.01 s × 1000 = −10 ms at the left edge, and 0.002 s × 1000 = 2 ms per division over 10
  // divisions.
  EXPECT_DOUBLE_EQ(x.Start, -10.0);
  EXPECT_DOUBLE_EQ(x.DivWidth, 2.0);
  EXPECT_EQ(x.Divisions, 10);
  EXPECT_EQ(x.Unit, "ms");
  const TPlotAxis y = plot.AxisY(0);
  // The y axis spans eight divisions about its centre: 5 ± 4 × 2 gives −3 to 13.
  EXPECT_DOUBLE_EQ(y.Start, -3.0) << "centred on the offset 5";
  EXPECT_DOUBLE_EQ(y.End(), 13.0);
  EXPECT_EQ(y.Color, 0xFF0000u) << "the settings' 255 is red";
  EXPECT_EQ(plot.AxisY(1).Color, 0x008000u);
  // The display colour's red and blue bytes trade places: 255 becomes 0xFF0000, and 0xFF0000
  // becomes 0x0000FF.
  EXPECT_EQ(DrawColorOf(16711680), 0x0000FFu);
  EXPECT_EQ(plot.AxisY(1).Unit, "A");
  EXPECT_EQ((std::vector<bool>{plot.GraphShown(0), plot.GraphShown(1), plot.GraphShown(2), plot.GraphShown(3)}),
            (std::vector<bool>{true, false, false, false}));
  EXPECT_TRUE(plot.Problem().empty());

  // The mapping puts the axis ends on the edges of the plot area, with y growing upwards.
  const TPlotMapping map = plot.Mapping(1000, 600);
  EXPECT_NEAR(map.H(-10.0), map.Area.X, 1e-9);
  EXPECT_NEAR(map.H(10.0), map.Area.Right(), 1e-9);
  EXPECT_NEAR(map.V[0](-3.0), map.Area.Bottom(), 1e-9);
  EXPECT_NEAR(map.V[0](13.0), map.Area.Y, 1e-9);
  const TOsciChannelViewer& ramp = plot.Viewer(0);
  // Sample 1000 lies at −10 ms + 1000 × 0.01 ms = 0 ms. The ramp from 0 to 20 over 2001 samples
  // reaches 10 there.
  EXPECT_NEAR(ramp.X(1000), 0.0, 1e-9) << "first + i × period in ms";
  EXPECT_NEAR(ramp.Y(1000), 10.0, 1e-9);

  client.Display.AxisX.DispUnit = "fortnight";
  client.Display.Channels[3].DivWidth = 0;
  // An unknown unit falls back to seconds, and a division width that is not positive falls back to
  // 1. Both are reported in one problem text.
  plot.Refresh();
  EXPECT_EQ(plot.Problem(),
            "unknown time unit 'fortnight'; the x axis shows seconds; the Y4 axis's division width 0 is not positive; "
            "1 is shown");
  EXPECT_DOUBLE_EQ(plot.AxisX().Start, -0.01);
  EXPECT_EQ(plot.AxisX().Unit, "s");
  EXPECT_DOUBLE_EQ(plot.AxisY(3).DivWidth, 1.0);
  // Graphs are numbered from 1 in the message, so index 4 is graph 5.
  EXPECT_EQ(ErrorOf([&] { plot.AxisY(4); }), "TOsciPlot.AxisY: no graph 5");
}

TEST_F(OsciPlotTest, StartIndexIsTheNearestSampleKeptWithinTheSamples) {
  TOsciPlot plot = MakePlot();
  const TOsciChannelViewer& viewer = plot.Viewer(0);
  // Samples are 0.01 ms apart from −10 ms. −9.994 ms is 0.6 periods in, which rounds to 1; −9.996
  // ms is 0.4 periods in, which rounds to 0. Out-of-range times are clamped to 0..2000, and NaN
  // gives 0.
  const std::vector<std::pair<double, int>> cases = {
      {-10.0, 0}, {-10.004, 0}, {-10.006, 0}, {-9.996, 0}, {-9.994, 1}, {0.0, 1000}, {10.0, 2000},
      {55.0, 2000}, {-1e300, 0}, {1e300, 2000}, {NAN, 0}};
  for (const auto& [x, index] : cases) EXPECT_EQ(viewer.StartIndex(x), index) << x;
  EXPECT_EQ(ErrorOf([&] { plot.Viewer(3).StartIndex(0); }), "TOsciChannelViewer.StartIndex: no samples");
  // With a period of 0, the viewer has no samples and the graph is hidden.
  client.Channels[0].SamplePeriod = 0;
  plot.Refresh();
  EXPECT_EQ(plot.Viewer(0).Count(), 0) << "samples without a period have no place in time";
  EXPECT_FALSE(plot.GraphShown(0));
}

// The envelope of every pixel column must span exactly the samples that
// fall in it: a dropped spike or a widened column both show here.
TEST(PlotEnvelope, EachColumnSpansExactlyItsSamples) {
  // A million samples against about a thousand pixel columns puts many samples in each column.
  const std::vector<double> values = plotkit::Noise(1000000);
  // The area is 997 pixels wide from x = 50, so its right edge is 1047. Both maps compute offset +
  // scale × value.
  const TDrawRect area{50, 10, 997, 400};
  const TLinearMap vertical{210, -30};
  struct Case {
    const char* name;
    double first, period;
    TLinearMap horizontal;
  };
  // In the first case, sample index 0..1 000 000 maps across exactly the area's width, from 50 to
  // 1047.
  const std::vector<Case> cases = {
      {"whole recording", 0, 1, {50, 997.0 / 1000000}},
      {"zoomed in past both ends", -1000, 0.5, {-9000, 0.02}},
      {"offset start", 3.25, 1, {40.3, 0.00177}},
  };
  for (const Case& c : cases) {
    std::vector<TDrawPoint> points;
    AppendGraphPoints(values, c.first, c.period, c.horizontal, vertical, area, points);
    std::map<double, std::pair<double, double>> expected, drawn;
    const auto widen = [](auto& m, double column, double y) {
      auto [it, fresh] = m.try_emplace(column, y, y);
      if (!fresh) it->second = {std::min(it->second.first, y), std::max(it->second.second, y)};
    };
    // The expected envelope is the lowest and highest y of every sample whose x lands in a column
    // of the area.
    for (size_t i = 0; i < values.size(); ++i) {
      const double x = c.horizontal(c.first + static_cast<double>(i) * c.period);
      if (x >= area.X && x < area.Right()) widen(expected, std::floor(x), vertical(values[i]));
    }
    for (const TDrawPoint& p : points) {
      // Each drawn point sits in the middle of its pixel column.
      EXPECT_EQ(p.X, std::floor(p.X) + 0.5) << c.name;
      if (p.X >= area.X && p.X < area.Right()) widen(drawn, std::floor(p.X), p.Y);
    }
    EXPECT_EQ(drawn, expected) << c.name;
    // At most two points per column, plus the columns just outside each edge.
    EXPECT_LE(points.size(), 2 * (area.Width + 2)) << c.name;
  }
}

TEST(PlotEnvelope, SparseSamplesAreDrawnAsTheyAreFromJustOutsideTheArea) {
  const std::vector<double> values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const TDrawRect area{0, 0, 100, 100};
  std::vector<TDrawPoint> points;
  // Sample i at pixel 20 × i − 30: the lines of samples 1..7 cross the area.
  AppendGraphPoints(values, 0, 1, {-30, 20}, {100, -10}, area, points);
  // Sample i sits at 20 × i − 30, so sample 1 is at −10 and sample 7 at 110. Its y is 100 − 10 × 7
  // = 30.
  ASSERT_EQ(points.size(), 7u) << "from the last sample left of the area to the first right of it";
  EXPECT_DOUBLE_EQ(points.front().X, -10);
  EXPECT_DOUBLE_EQ(points.back().X, 110);
  EXPECT_DOUBLE_EQ(points.back().Y, 30);
  points.clear();
  // With an offset of 500, even sample 0 lies right of the area's edge at 100.
  AppendGraphPoints(values, 0, 1, {500, 20}, {100, -10}, area, points);
  EXPECT_TRUE(points.empty()) << "a graph wholly right of the area";
}

TEST_F(OsciPlotTest, ZoomAndPanAreWrittenBackIntoTheDisplaySettings) {
  TOsciPlot plot = MakePlot();
  const TPlotMapping map = plot.View();
  // The rectangle from 0 ms to 4 ms, and from 1 to 5 on the first y axis.
  plot.ZoomToRect({map.H(0.0), map.V[0](5.0), map.H(4.0) - map.H(0.0), map.V[0](1.0) - map.V[0](5.0)});
  EXPECT_NEAR(client.Display.AxisX.Offset, 0.0, 1e-12);
  // 4 ms over 10 divisions is 0.4 ms, stored in seconds as 0.0004.
  EXPECT_NEAR(client.Display.AxisX.DivWidth, 0.0004, 1e-12) << "seconds";
  // The y range 1..5 gives the centre 3 and 4 / 8 divisions = 0.5 per division.
  EXPECT_NEAR(client.Display.Channels[0].Offset, 3.0, 1e-9) << "the axis centre";
  EXPECT_NEAR(client.Display.Channels[0].DivWidth, 0.5, 1e-9);
  EXPECT_NEAR(client.Display.Channels[1].Offset, map.V[1].Inverse((map.V[0](5.0) + map.V[0](1.0)) / 2), 1e-9)
      << "every y axis zooms with the rectangle";

  const TDisplaySettings zoomed = client.Display;
  // The rectangle is only 2 pixels wide, which counts as a click, so the view is left as it was.
  plot.ZoomToRect({100, 100, 2, 300});
  EXPECT_EQ(client.Display.AxisX.DivWidth, zoomed.AxisX.DivWidth) << "a click is no zoom";

  // Zooming out doubles every division width about the centre. 8 ms centred on 2 ms starts at −2
  // ms, and the y centre stays at 3.
  plot.ZoomOut();
  EXPECT_NEAR(client.Display.AxisX.DivWidth, 0.0008, 1e-12);
  EXPECT_NEAR(client.Display.AxisX.Offset, -0.002, 1e-12) << "about the centre, 2 ms";
  EXPECT_NEAR(client.Display.Channels[0].Offset, 3.0, 1e-9);
  EXPECT_NEAR(client.Display.Channels[0].DivWidth, 1.0, 1e-9);

  TPlotMapping before = plot.View();
  const double x = before.H(1.0), y = before.V[0](4.0);
  // Two wheel steps scale the division width to 0.64, keeping the point under the mouse fixed.
  plot.Wheel(x, y, 2);
  TPlotMapping after = plot.View();
  EXPECT_NEAR(after.H.Inverse(x), 1.0, 1e-9) << "the time under the mouse stays";
  EXPECT_NEAR(after.V[0].Inverse(y), 4.0, 1e-9);
  EXPECT_NEAR(after.Horizontal.DivWidth, before.Horizontal.DivWidth * 0.64, 1e-9);

  before = after;
  // A right drag pans. Moving 100 px right and 40 px up moves the picture with it, and the scale
  // stays the same.
  plot.MousePress(TPlotButton::Right, 500, 300);
  plot.MouseMove(550, 280);
  plot.MouseRelease(600, 260);
  after = plot.View();
  EXPECT_NEAR(after.H(1.0), before.H(1.0) + 100, 1e-6) << "the picture follows the mouse";
  EXPECT_NEAR(after.V[0](4.0), before.V[0](4.0) - 40, 1e-6);
  EXPECT_NEAR(after.Horizontal.DivWidth, before.Horizontal.DivWidth, 1e-12);

  // Left drag: the zoom rectangle, shown while dragging.
  plot.MousePress(TPlotButton::Left, 300, 100);
  // The rubber band is normalised: dragging left from 300 to 200 gives X 200, and dragging down
  // from 100 to 250 gives height 150.
  plot.MouseMove(200, 250);
  EXPECT_DOUBLE_EQ(plot.RubberBand().X, 200);
  EXPECT_DOUBLE_EQ(plot.RubberBand().Height, 150);
  const double left = plot.View().H.Inverse(200), right = plot.View().H.Inverse(300);
  // On release, the x axis is zoomed to the times under pixels 200 and 300.
  plot.MouseRelease(200, 250);
  EXPECT_TRUE(plot.RubberBand().Empty());
  EXPECT_NEAR(plot.AxisX().Start, left, 1e-9);
  EXPECT_NEAR(plot.AxisX().End(), right, 1e-9);
}

TEST_F(OsciPlotTest, CursorsReadTheNearestSamplesAndTheirDifferences) {
  TOsciPlot plot = MakePlot();
  // Reading out before the cursors are shown throws.
  EXPECT_EQ(ErrorOf([&] { plot.Readout(); }), "no cursors shown");
  plot.SetCursors(true);
  // The first cursor starts a third of the way across the axis.
  EXPECT_NEAR(plot.CursorTime(0), -10.0 + 20.0 / 3, 1e-9);
  plot.SetCursorTime(0, -5.003);  // nearest sample −5.00 ms
  plot.SetCursorTime(1, 0.0);
  TCursorReadout readout = plot.Readout();
  // Δt uses the cursor times, not the times of the nearest samples. The ramp's value is t + 10,
  // which gives 5 at −5 ms and 10 at 0 ms.
  EXPECT_NEAR(readout.DeltaTime, 5.003, 1e-9);
  ASSERT_TRUE(readout.HasFrequency);
  // The frequency is 1 / Δt in seconds, so the time unit's scale is undone.
  EXPECT_NEAR(readout.Frequency, 1 / 0.005003, 1e-6) << "Hz, though the axis shows ms";
  ASSERT_EQ(readout.Channels.size(), 2u);
  EXPECT_NEAR(readout.Channels[0].Value[0], 5.0, 1e-9);
  EXPECT_NEAR(readout.Channels[0].Value[1], 10.0, 1e-9);
  EXPECT_NEAR(readout.Channels[0].Delta, 5.0, 1e-9);
  EXPECT_EQ(readout.Channels[1].Graph, 1);
  // −5.003 ms is nearest to sample 500, which lies at −10 + 500 × 0.01 ms.
  EXPECT_NEAR(readout.Channels[1].Value[0], plot.Viewer(1).Y(500), 1e-12);
  const std::vector<std::string> lines = plot.ReadoutLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "t1: -5.003 ms   t2: 0 ms");
  EXPECT_EQ(lines[2], "Y1: 5 V / 10 V   diff: 5 V");

  // Dragging cursor 2 onto cursor 1: no frequency for Δt = 0.
  const TPlotMapping map = plot.View();
  // A press 2 px from cursor 2 grabs the cursor, not a zoom rectangle.
  plot.MousePress(TPlotButton::Left, map.H(0.0) + 2, 300);
  EXPECT_TRUE(plot.RubberBand().Empty()) << "a cursor is dragged, not a zoom rectangle";
  plot.MouseRelease(map.H(-5.003), 310);
  readout = plot.Readout();
  EXPECT_NEAR(readout.Time[1], -5.003, 1e-9);
  EXPECT_FALSE(readout.HasFrequency);
  EXPECT_EQ(plot.ReadoutLines()[1], "dt: 0 ms");
  EXPECT_DOUBLE_EQ(plot.AxisX().DivWidth, 2.0) << "the view did not change";
}

TEST_F(OsciPlotTest, XYModePairsSamplesByIndexOnTheChannelsAxes) {
  plotkit::Fill(client, 2, {1, 2, 3, 4, 5}, 1e-5, -0.01);
  plotkit::Fill(client, 3, {10, 20, 30}, 1e-5, -0.01);
  client.Display.Channels[2] = {true, 0, 1.0, 0.0, ""};
  client.Display.Channels[3] = {true, 0, 10.0, 0.0, ""};
  TOsciPlot plot = MakePlot();
  EXPECT_EQ(ErrorOf([&] { plot.SetXY(true, 0, 4); }), "XY mode needs two channels between 1 and 4");
  plot.SetXY(true, 2, 3);
  TPrintDrawing drawing;
  plot.Render(drawing, 1000, 600);
  // XY mode draws a single polyline that pairs channel 2 with channel 3.
  ASSERT_EQ(drawing.Polylines.size(), 1u);
  const TPlotMapping map = plot.View();
  const std::vector<TDrawPoint>& points = drawing.Polylines[0].Points;
  ASSERT_EQ(points.size(), 3u) << "the shorter channel sets the pairs";
  // Point i takes channel 2's value i + 1 as x and channel 3's value 10 × (i + 1) as y, read back
  // through graph 3's axis.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(map.H.Inverse(points[static_cast<size_t>(i)].X), i + 1, 1e-9);
    EXPECT_NEAR(map.V[3].Inverse(points[static_cast<size_t>(i)].Y), 10 * (i + 1), 1e-9);
  }
  // A zoom in XY mode changes the two channels' axes only.
  const TDisplaySettings before = client.Display;
  plot.ZoomOut();
  // Zooming out doubles the two XY channels' widths: 1 becomes 2 and 10 becomes 20.
  EXPECT_DOUBLE_EQ(client.Display.Channels[2].DivWidth, 2.0);
  EXPECT_DOUBLE_EQ(client.Display.Channels[3].DivWidth, 20.0);
  EXPECT_EQ(client.Display.AxisX.DivWidth, before.AxisX.DivWidth);
  EXPECT_EQ(client.Display.Channels[0].DivWidth, before.Channels[0].DivWidth);
}

TEST(OsciPlotLabels, ShowAsManyDecimalsAsTellTheDivisionsApart) {
  // With step 0.4573 two decimals tell the labels apart, so 2.04 is shown. Step 0 keeps the value
  // as it is, values near zero print as 0, and very large or very small values use exponent form.
  const std::vector<std::tuple<double, double, std::string>> cases = {
      {2.0437, 0.4573, "2.04"}, {17.5, 2.5, "17.5"},   {20.0, 2.0, "20"},          {-0.0001, 0.5, "0"},
      {1e-17, 2.0, "0"},        {1234.6, 500, "1235"}, {0.00012, 0.00005, "0.00012"}, {5.003, 0, "5.003"},
      {1.5e9, 1e8, "1.5e+09"},  {-2.5e-8, 1e-8, "-2.5e-08"}};
  for (const auto& [value, step, text] : cases) EXPECT_EQ(AxisLabel(value, step), text) << value << " " << step;
}

TEST_F(OsciPlotTest, RenderDrawsEachShownGraphInItsColourAndReusesItsBuffers) {
  TOsciPlot plot = MakePlot();
  TPrintDrawing drawing;
  plot.Render(drawing, 1000, 600);
  const TPlotMapping map = plot.Mapping(1000, 600);
  // Channels 0 and 1 are shown, each in its own colour and clipped to the plot area.
  ASSERT_EQ(drawing.Polylines.size(), 2u);
  EXPECT_EQ(drawing.Polylines[0].Color, 0xFF0000u);
  EXPECT_EQ(drawing.Polylines[1].Color, 0x008000u);
  EXPECT_DOUBLE_EQ(drawing.Polylines[0].Clip.Width, map.Area.Width);
  const auto hasText = [&](const std::string& text) {
    return std::any_of(drawing.Texts.begin(), drawing.Texts.end(), [&](const TDrawText& t) { return t.Text == text; });
  };
  EXPECT_TRUE(hasText("-10") && hasText("10") && hasText("ms") && hasText("13") && hasText("A"));
  // The 10 x divisions give 9 inner dotted grid lines, and the 8 y divisions give 7.
  EXPECT_EQ(std::count_if(drawing.Lines.begin(), drawing.Lines.end(),
                          [](const TDrawLine& l) { return l.Dash == TDashStyle::Dot; }),
            9 + 7);
  // The second render must reuse the first render's point storage.
  const TDrawPoint* buffer = drawing.Polylines[1].Points.data();
  plot.Render(drawing, 1000, 600);
  EXPECT_EQ(drawing.Polylines[1].Points.data(), buffer) << "a redraw keeps the point buffers";
}

}  // namespace
