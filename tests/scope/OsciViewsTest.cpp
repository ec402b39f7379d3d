// What the graph window computes without a drive: fitting the display to a
// recording, and the printout's summary of the settings.
#include <gtest/gtest.h>

#include <vector>

#include "app/print/PrintDocument.h"
#include "scope/ChanData.h"
#include "scope/OsciFit.h"
#include "scope/OsciPrintout.h"
#include "scope/OsciTimeText.h"
#include "units/UnitManager.h"

namespace {

TChanData Channel(const std::vector<double>& values, uint8_t varType = 3) {
  TChanData channel;
  channel.VarType = varType;
  channel.Enabled = true;
  channel.SetValues(values);
  return channel;
}

TEST(OsciFit, EachChannelOnFillsItsAxisWithAFortiethMargin) {
  struct Case {
    const char* what;
    std::vector<double> values;
    double start, length;
  };
  const Case cases[] = {
      {"constant", {5, 5, 5, 5}, 4.5, 1.0},
      {"0 to 40", {0, 12, 40, 7}, -1.0, 42.0},
      {"negative", {-40, -20, 0}, -41.0, 42.0},
  };
  for (const Case& c : cases) {
    TGeneralSettings effective;
    effective.RecTime = 0.099;
    std::vector<TChanData> channels{Channel(c.values), Channel({100, 200})};
    channels[1].Enabled = false;
    TDisplaySettings display;
    display.Channels[1].Offset = 7;
    display.Channels[1].DivWidth = 3;
    FitDisplay(effective, channels, -0.01, display);
    EXPECT_DOUBLE_EQ(display.Channels[0].Offset - 4 * display.Channels[0].DivWidth, c.start) << c.what;
    EXPECT_DOUBLE_EQ(8 * display.Channels[0].DivWidth, c.length) << c.what;
    EXPECT_DOUBLE_EQ(display.AxisX.Offset, -0.01);
    EXPECT_DOUBLE_EQ(display.AxisX.DivWidth, 0.0099);
    EXPECT_DOUBLE_EQ(display.Channels[1].Offset, 7) << "a channel that is off keeps its axis";
    EXPECT_DOUBLE_EQ(display.Channels[1].DivWidth, 3);
  }
  TGeneralSettings effective;
  std::vector<TChanData> forty{Channel({0, 40})};
  TDisplaySettings display;
  FitDisplay(effective, forty, 0, display);
  EXPECT_DOUBLE_EQ(display.Channels[0].DivWidth, 5.25);
  EXPECT_DOUBLE_EQ(display.Channels[0].Offset, 20.0);
}

TEST(OsciFit, AChannelWithoutValuesLeavesTheDisplayAsItWas) {
  std::vector<TChanData> channels{Channel({1, 2}), Channel({}, 8)};
  TDisplaySettings display;
  display.AxisX.Offset = 3;
  TGeneralSettings effective;
  EXPECT_THROW(FitDisplay(effective, channels, 0, display), std::exception);
  EXPECT_DOUBLE_EQ(display.AxisX.Offset, 3);
  EXPECT_DOUBLE_EQ(display.Channels[0].DivWidth, 1.0);
}

TEST(OsciTimeText, EightDecimalsAtMostInTheChosenUnit) {
  EXPECT_EQ(DecimalText(0.99), "0.99");
  EXPECT_EQ(DecimalText(10), "10");
  EXPECT_EQ(DecimalText(-0.5), "-0.5");
  EXPECT_EQ(DecimalText(0.123456789), "0.12345679");
  EXPECT_EQ(DecimalText(-1e-12), "0");
  TBaseUnit time("Time", "Time");
  time.AddDisplayUnit(TDisplayUnit("s", 0, 1, "SI"));
  time.AddDisplayUnit(TDisplayUnit("ms", 0, 1000, "Metric"));
  EXPECT_EQ(TimeText(0.099, "ms", &time), "99 ms");
  EXPECT_EQ(TimeText(0.099, "furlong", &time), "0.099 s");
  EXPECT_EQ(TimeText(2, "ms", nullptr), "2 s");
}

std::string Lines(const TPrintDocument& document) {
  TFixedTextMeasure measure;
  std::string text;
  for (const TPrintedPage& page : document.Layout(measure)) text += page.PlainText();
  return text;
}

TEST(OsciPrintout, TheSummaryListsTimingChannelsAndTriggers) {
  TBaseUnit time("Time", "Time");
  time.AddDisplayUnit(TDisplayUnit("s", 0, 1, "SI"));
  time.AddDisplayUnit(TDisplayUnit("ms", 0, 1000, "Metric"));
  TGeneralSettings settings;
  settings.RecTime = 0.099;
  settings.RecTimeDispUnit = "ms";
  settings.Pretrigger = true;
  settings.PretValue = 20;
  settings.Delay = true;
  settings.DelValue = 0.005;
  settings.DelTimeDispUnit = "ms";
  settings.TrigCond = tcTrigAOrB;
  settings.Channels.resize(4);
  settings.Channels[0].ChannelOn = true;
  settings.Channels[0].DirName = "Motion";
  settings.Channels[0].VarName = "ActTick";
  settings.Channels[2].ChannelOn = true;
  settings.Channels[2].DirName = "Motion";
  settings.Channels[2].VarName = "ActSpeed";
  settings.Channels[3].DirName = "Motion";
  settings.Channels[3].VarName = "Off";
  settings.Triggers.resize(2);
  TTriggerSettings& a = settings.Triggers[0];
  a.TriggerOn = true;
  a.DirName = "Motion";
  a.VarName = "ActSpeed";
  a.VarType = 1;
  a.TrigEvent = 0x08;
  a.Level = 100.5;
  a.VarUnit = "rpm";
  TTriggerSettings& b = settings.Triggers[1];
  b.TriggerOn = true;
  b.DirName = "Status";
  b.VarName = "Flags";
  b.VarType = 7;
  b.TrigEvent = 0x40;
  b.BitValue = 3;
  TDisplaySettings display;
  display.Channels[2].Color = 0x0000FF;

  bool plotted = false;
  const TOsciPrintout printout = ComposeOsciPrintout("Trivek Dravoneth - Axis X", settings, display, &time,
                                                     [&](TPrintDocument& document) {
                                                       plotted = true;
                                                       document.AddParagraph("[plot]");
                                                     });
  EXPECT_TRUE(plotted);
  EXPECT_EQ(Lines(printout.Document),
            "Trivek Dravoneth - Axis X\n"
            "[plot]\n"
            "General Settings:\n"
            "Recording time: 99 ms\n"
            "Pretrigger: 20%\n"
            "Delay time: 5 ms\n"
            "Channels settings:\n"
            "Channel 1: Motion - ActTick\n"
            "Channel 3: Motion - ActSpeed\n"
            "Trigger settings:\n"
            "Trigger condition: A or B\n"
            "Trigger A: Motion - ActSpeed Greater than on level: 100.5 rpm\n"
            "Trigger B: Status - Flags True on bit number: 3\n"
            "Page 1/1\n");
  ASSERT_EQ(printout.Coloured.size(), 2u);
  EXPECT_EQ(printout.Coloured[1].Text, "Channel 3: ");
  EXPECT_EQ(printout.Coloured[1].Color, 0x0000FF);

  // Without pretrigger, delay and triggers, their lines go.
  TGeneralSettings plain;
  const std::string text = Lines(ComposeOsciPrintout("T", plain, display, nullptr, nullptr).Document);
  EXPECT_NE(text.find("Recording time: 1 s\nChannels settings:\nTrigger settings:\nTrigger condition: None\n"),
            std::string::npos)
      << text;
}

}  // namespace
