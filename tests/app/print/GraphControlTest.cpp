// The diagram control without a window: whole divisions laid out between
// the label margins, labels and captions placed by their kinds, graphs
// pulled from their owners and mapped to pixels, panning and position
// reports.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/print/GraphControl.h"
#include "tests/ErrorOf.h"

namespace {

// Every character 7 pixels wide, lines 12 high: label Gap 6, and 4 digits
// (28 pixels) need 40 pixels beside their line.
class TSevenByTwelve final : public ITextMeasure {
 public:
  int32_t Width(std::string_view text, const TPrintFont&) override { return 7 * static_cast<int32_t>(text.size()); }
  int32_t LineHeight(const TPrintFont&) override { return 12; }
};

// A graph's owner with its points in a list, recording what the control asked.
struct TPointOwner {
  explicit TPointOwner(std::vector<TGraphPoint> list) : points(std::move(list)) {
    graph.OnSetFirst = [this](double x) { firstX.push_back(x); };
    graph.OnGetValue = [this]() -> std::optional<TGraphPoint> {
      ++requests;
      if (next >= points.size()) return std::nullopt;
      return points[next++];
    };
  }
  std::vector<TGraphPoint> points;
  size_t next = 0;
  int requests = 0;
  std::vector<double> firstX;
  TGraphObject graph;
};

class GraphControlTest : public ::testing::Test {
 protected:
  GraphControlTest() {
    control.SetTextMeasure(&measure);
    for (auto set : {&TGraphControl::SetLabDigitsX, &TGraphControl::SetLabDigitsY1, &TGraphControl::SetLabDigitsY2})
      (control.*set)(4);
    // Margins 40 left and right, 24 on top, 36 below: 4 × 3 divisions.
    control.SetSize(300, 200);
  }

  const TDrawPolyline& OnlyPolyline() {
    control.Render(drawing);
    EXPECT_EQ(drawing.Polylines.size(), 1u);
    return drawing.Polylines.at(0);
  }

  TSevenByTwelve measure;
  TGraphControl control;
  TPrintDrawing drawing;
};

TEST_F(GraphControlTest, ShowsTheWholeDivisionsThatFitBetweenTheMargins) {
  struct Case {
    int width, height, divWidth, divHeigth;
    int countX, countY, plotTop;
  };
  const Case cases[] = {
      {300, 200, 50, 40, 4, 3, 43},   // 220 div 50, 140 div 40; the plot sits on the bottom margin
      {30, 20, 50, 40, 1, 1, -57},    // smaller than a division: one division all the same
      {300, 200, 30, 25, 7, 5, 38},   // 220 div 30, 140 div 25
      {291, 100, 50, 40, 4, 1, 23},   // 211 div 50; 40 div 40
  };
  for (const Case& c : cases) {
    control.SetDivWidth(c.divWidth);
    control.SetDivHeigth(c.divHeigth);
    control.SetSize(c.width, c.height);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(control.DivCountX(), c.countX);
    EXPECT_EQ(control.DivCountY(), c.countY);
    EXPECT_EQ(control.PlotLeft(), 40);
    EXPECT_EQ(control.PlotWidth(), c.countX * c.divWidth);
    EXPECT_EQ(control.PlotHeight(), c.countY * c.divHeigth);
    EXPECT_EQ(control.PlotTop(), c.plotTop);
    EXPECT_EQ(control.LabelsX().Labels().size(), static_cast<size_t>(c.countX + 1));
    EXPECT_EQ(control.LabelsY2().Labels().size(), static_cast<size_t>(c.countY + 1));
  }
}

TEST_F(GraphControlTest, PlacesLabelsAndCaptionsByTheirKinds) {
  control.SetOriginX(10);
  control.SetDivValueX(2.5);
  control.SetDivValueY1(1e12);  // beyond the labels' range
  control.SetOriginY2(-1e12);
  control.Render(drawing);
  const TGraphLabel& x0 = control.LabelsX().Labels()[0];  // tick (40, 163), below it
  EXPECT_EQ(x0.Left, 26);
  EXPECT_EQ(x0.Top, 169);
  EXPECT_EQ(x0.Width, 28);
  EXPECT_EQ(x0.Align, THorzAnchor::Center);
  EXPECT_EQ(x0.Text, "10.00");
  EXPECT_EQ(control.LabelsX().Labels()[4].Text, "20.00");
  const TGraphLabel& y1 = control.LabelsY1().Labels()[0];  // tick (40, 163), left of it
  EXPECT_EQ(y1.Left, 6);
  EXPECT_EQ(y1.Top, 157);
  EXPECT_EQ(y1.Align, THorzAnchor::Right);
  EXPECT_EQ(control.LabelsY1().Labels()[1].Text, "2147483647.00");
  const TGraphLabel& y2 = control.LabelsY2().Labels()[3];  // tick (240, 43), right of it
  EXPECT_EQ(y2.Left, 246);
  EXPECT_EQ(y2.Top, 37);
  EXPECT_EQ(y2.Align, THorzAnchor::Left);
  EXPECT_EQ(y2.Text, "-2147483648.00");
  // The painted texts stand at the labels' aligned edges.
  ASSERT_FALSE(drawing.Texts.empty());
  EXPECT_DOUBLE_EQ(drawing.Texts[0].At.X, 40);
  EXPECT_EQ(drawing.Texts[0].Text, "10.00");

  // A caption no wider than the labels ends at the labels' gap; a wider
  // one starts where the labels do.
  struct Case {
    const char* text;
    int y1Left, y2Left;
  };
  for (const Case& c : {Case{"abc", 13, 246}, Case{"abcdefgh", 6, 218}}) {
    control.SetCaptionY1(c.text);
    control.SetCaptionY2(c.text);
    EXPECT_EQ(control.LabelsY1().Caption.Left, c.y1Left) << c.text;
    EXPECT_EQ(control.LabelsY2().Caption.Left, c.y2Left) << c.text;
    EXPECT_EQ(control.LabelsY1().Caption.Top, 25);
  }
  control.SetCaptionX("Time [ms]");  // 63 wide, centred below the x labels
  EXPECT_EQ(control.LabelsX().Caption.Left, 109);
  EXPECT_EQ(control.LabelsX().Caption.Top, 181);
  control.SetCaptionY1Color(255);
  control.Render(drawing);
  bool redCaption = false;
  for (const TDrawText& text : drawing.Texts) redCaption |= text.Text == "abcdefgh" && text.Color == 0xFF0000;
  EXPECT_TRUE(redCaption);
}

TEST_F(GraphControlTest, HiddenLabelsKeepTheirMarginAndFontsRemeasure) {
  control.SetLabDigitsX(0);
  EXPECT_TRUE(control.LabelsX().Labels().empty());
  EXPECT_EQ(control.MarginBottom(), 36);
  EXPECT_EQ(control.DivCountY(), 3);
  // A bigger font widens the labels: 6 digits of 14 pixels need 2 × 10 + 84.
  struct TWide final : ITextMeasure {
    int32_t Width(std::string_view text, const TPrintFont& font) override {
      return font.Size * static_cast<int32_t>(text.size());
    }
    int32_t LineHeight(const TPrintFont& font) override { return font.Size + 6; }
  } wide;
  control.SetTextMeasure(&wide);
  control.SetLabDigitsY1(6);
  control.SetFont({"Sans", 14, false});
  EXPECT_EQ(control.MarginLeft(), 104);
  EXPECT_EQ(control.PlotLeft(), 104);
  control.SetTextMeasure(nullptr);  // the window went away; the control still measures
  EXPECT_GT(control.MarginLeft(), 0);
}

TEST_F(GraphControlTest, FramesTheAreaAndDotsTheInnerDivisions) {
  control.Render(drawing);
  // 4 frame lines, then 3 inner x and 2 inner y divisions.
  ASSERT_EQ(drawing.Lines.size(), 9u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(drawing.Lines[i].Dash, TDashStyle::Solid);
  EXPECT_DOUBLE_EQ(drawing.Lines[0].From.Y, 163);  // the bottom edge
  EXPECT_DOUBLE_EQ(drawing.Lines[1].From.X, 240);  // the right edge
  EXPECT_DOUBLE_EQ(drawing.Lines[2].From.Y, 43);   // the top edge
  EXPECT_EQ(drawing.Lines[4].Dash, TDashStyle::Dot);
  EXPECT_DOUBLE_EQ(drawing.Lines[4].From.X, 90);
  EXPECT_DOUBLE_EQ(drawing.Lines[8].From.Y, 163 - 80);
  control.SetInfoLabelText("no curve");
  control.Render(drawing);
  EXPECT_DOUBLE_EQ(drawing.Texts.back().At.X, 140);
  EXPECT_DOUBLE_EQ(drawing.Texts.back().At.Y, 103);
  EXPECT_EQ(drawing.Texts.back().Vert, TVertAnchor::Middle);
}

TEST_F(GraphControlTest, PullsPointsFromTheOriginAndMapsThemToPixels) {
  control.SetOriginX(10);
  control.SetDivValueX(50);  // a value of 1 per pixel
  control.SetDivValueY1(40);
  control.SetOriginY2(100);
  control.SetDivValueY2(80);  // 2 per pixel
  TPointOwner first({{10, 0}, {60, 40}, {12.5, 1e300}, {13.5, -0.5}, {14, 1.5}});
  TPointOwner second({{10, 140}, {30, 100}});
  first.graph.Color = 255;
  second.graph.UseY2 = true;
  control.SetGraphObject(1, &first.graph);
  control.SetGraphObject(3, &second.graph);
  control.Render(drawing);
  EXPECT_EQ(first.firstX, std::vector<double>{10});
  ASSERT_EQ(drawing.Polylines.size(), 2u);
  const TDrawPolyline& a = drawing.Polylines[0];
  EXPECT_EQ(a.Color, 0xFF0000u);
  EXPECT_DOUBLE_EQ(a.Clip.X, 40);
  EXPECT_DOUBLE_EQ(a.Clip.Y, 43);
  EXPECT_DOUBLE_EQ(a.Clip.Width, 201);
  EXPECT_DOUBLE_EQ(a.Clip.Height, 121);
  // Columns and rows round halves to the even pixel; a far point is held
  // at a million pixels and clipped by the area.
  const std::vector<std::pair<double, double>> expected = {
      {40, 163}, {90, 123}, {42, 163 - 1e6}, {44, 163}, {44, 161}};
  ASSERT_EQ(a.Points.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(a.Points[i].X, expected[i].first) << i;
    EXPECT_DOUBLE_EQ(a.Points[i].Y, expected[i].second) << i;
  }
  EXPECT_EQ(first.requests, 6) << "asked once more after its last point";
  const TDrawPolyline& b = drawing.Polylines[1];
  ASSERT_EQ(b.Points.size(), 2u);
  EXPECT_DOUBLE_EQ(b.Points[0].Y, 163 - 20);
  EXPECT_DOUBLE_EQ(b.Points[1].X, 60);
  EXPECT_DOUBLE_EQ(b.Points[1].Y, 163);
}

TEST_F(GraphControlTest, AGraphEndsAtTheRightEdgeOrWhenItsOwnerStops) {
  control.SetDivValueX(50);
  TPointOwner owner({});
  for (int i = 0; i < 20; ++i) owner.points.push_back({30.0 * i, 0});
  control.SetGraphObject(2, &owner.graph);
  EXPECT_EQ(OnlyPolyline().Points.size(), 8u) << "0, 30 .. 180, then 210 reaches the edge";
  EXPECT_EQ(owner.requests, 8);

  // One whose points never reach the edge ends after a bounded number.
  int endless = 0;
  owner.graph.OnGetValue = [&]() -> std::optional<TGraphPoint> {
    ++endless;
    return TGraphPoint{1, 1};
  };
  EXPECT_EQ(OnlyPolyline().Points.size(), 2'000'000u);

  // One that is off is not asked; a point that is not a number ends it.
  owner.graph.Active = false;
  endless = 0;
  control.Render(drawing);
  EXPECT_TRUE(drawing.Polylines.empty());
  EXPECT_EQ(endless, 0);
  owner.graph.Active = true;
  owner.graph.OnGetValue = [] { return std::optional<TGraphPoint>(TGraphPoint{std::nan(""), 0}); };
  EXPECT_TRUE(OnlyPolyline().Points.empty());
}

TEST_F(GraphControlTest, GraphSlotsAreOneToFour) {
  TGraphObject graph;
  for (int index : {0, 5, -1})
    EXPECT_EQ(testkit::ErrorOf([&] { control.SetGraphObject(index, &graph); }), "Index Error") << index;
  control.SetGraphObject(4, &graph);
  EXPECT_EQ(control.GraphObject(4), &graph);
  control.SetGraphObject(4, nullptr);
  EXPECT_EQ(control.GraphObject(4), nullptr);
  EXPECT_EQ(testkit::ErrorOf([&] { control.GraphObject(0); }), "Index Error");
}

TEST_F(GraphControlTest, RefusesDivisionsThatCannotMapAndKeepsStepsCurrent) {
  control.SetDivValueX(6);
  for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    const std::string error = testkit::ErrorOf([&] { control.SetDivValueX(bad); });
    EXPECT_EQ(error.rfind("TGraphControl.SetDivValueX: the division value ", 0), 0u) << error;
    EXPECT_DOUBLE_EQ(control.DivValueX(), 6);
  }
  EXPECT_EQ(testkit::ErrorOf([&] { control.SetDivHeigth(0); }),
            "TGraphControl.SetDivHeigth: a division needs at least one pixel, not 0");
  EXPECT_EQ(testkit::ErrorOf([&] { control.SetOriginY1(std::nan("")); }),
            "TGraphControl.SetOriginY1: the origin nan is not a number");
  // A division size set after the value still changes the pixel's worth.
  control.SetDivWidth(25);
  EXPECT_DOUBLE_EQ(control.StepX(), 6.0 / 25);
  int redraws = 0;
  control.OnInvalidate = [&] { ++redraws; };
  control.SetOriginX(3);
  control.SetCaptionY2("y");
  EXPECT_EQ(redraws, 2);
}

TEST_F(GraphControlTest, DraggingPansTheOriginsAndPutsTheMouseBack) {
  control.SetDivValueX(6);   // 0.12 per pixel
  control.SetDivValueY1(4);  // 0.1 per pixel
  control.SetDivValueY2(8);  // 0.2 per pixel
  std::vector<std::pair<double, double>> pos1, pos2;
  int xChanges = 0, y1Changes = 0, y2Changes = 0;
  control.OnShowPos1 = [&](double x, double y) { pos1.emplace_back(x, y); };
  control.OnShowPos2 = [&](double x, double y) { pos2.emplace_back(x, y); };
  control.OnOrigXChange = [&] { ++xChanges; };
  control.OnOrigY1Change = [&] { ++y1Changes; };
  control.OnOrigY2Change = [&] { ++y2Changes; };

  control.MousePress(10, 10, {500, 500});  // outside the plot: no panning
  EXPECT_FALSE(control.Panning());
  control.MousePress(90, 123, {500, 500});
  EXPECT_TRUE(control.Panning());
  ASSERT_EQ(pos1.size(), 1u);
  EXPECT_EQ(pos1[0], std::make_pair(0.0, 0.0)) << "the origins";

  const std::optional<TScreenPoint> back = control.MouseMove(100, 123, {510, 500});  // 10 to the right
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->X, 500);
  EXPECT_EQ(back->Y, 500);
  EXPECT_NEAR(control.OriginX(), -1.2, 1e-12);
  EXPECT_EQ(xChanges, 1);
  EXPECT_EQ(y1Changes, 0);

  control.MouseMove(90, 103, {500, 480});  // 20 up
  EXPECT_NEAR(control.OriginY1(), -2, 1e-12);
  EXPECT_NEAR(control.OriginY2(), -4, 1e-12);
  EXPECT_EQ(y1Changes, 1);
  EXPECT_EQ(y2Changes, 1);
  EXPECT_EQ(xChanges, 1);
  EXPECT_NEAR(pos2.back().second, -4, 1e-12);

  EXPECT_FALSE(control.MouseMove(90, 123, {500, 500}).has_value()) << "the warp back moves nothing";
  EXPECT_EQ(xChanges + y1Changes, 2);

  // Released, the point under the mouse is reported; so is every move.
  control.MouseRelease(90, 123);
  EXPECT_FALSE(control.Panning());
  EXPECT_NEAR(pos1.back().first, -1.2 + 50 * 0.12, 1e-12);
  EXPECT_NEAR(pos1.back().second, -2 + 40 * 0.1, 1e-12);
  EXPECT_FALSE(control.MouseMove(240, 43, {0, 0}).has_value());
  EXPECT_NEAR(pos2.back().first, -1.2 + 200 * 0.12, 1e-12);
  EXPECT_NEAR(pos2.back().second, -4 + 120 * 0.2, 1e-12);
  const size_t reports = pos1.size();
  control.MouseMove(5, 5, {0, 0});
  EXPECT_EQ(pos1.size(), reports) << "outside the plot nothing is reported";
}

}  // namespace
