// What the graph window computes without a drive: fitting the display to a
// recording, and the printout's summary of the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/print/PrintDocument.h"
#include "scope/ChanData.h"
#include "scope/OsciFit.h"
#include "scope/OsciPrintout.h"
#include "scope/OsciNumberText.h"
#include "script/ObjectText.h"
#include "script/SLDictionary.h"
#include "units/UnitManager.h"

namespace {

// A channel of the given type, 3 by default, switched on and holding the values.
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
  // Each axis spans eight divisions around its offset. The range is widened by a fortieth on each
  // side, so 0 to 40 becomes −1 to 41, 42 long. A constant channel gets a span of 1 around its
  // value.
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
    // The given −0.01 becomes the X offset, and the X division becomes a tenth of the recording
    // time, 0.0099 s.
    FitDisplay(effective, channels, -0.01, display);
    EXPECT_DOUBLE_EQ(display.Channels[0].Offset - 4 * display.Channels[0].DivWidth, c.start) << c.what;
    EXPECT_DOUBLE_EQ(8 * display.Channels[0].DivWidth, c.length) << c.what;
    EXPECT_DOUBLE_EQ(display.AxisX.Offset, -0.01);
    EXPECT_DOUBLE_EQ(display.AxisX.DivWidth, 0.0099);
    EXPECT_DOUBLE_EQ(display.Channels[1].Offset, 7) << "a channel that is off keeps its axis";
    EXPECT_DOUBLE_EQ(display.Channels[1].DivWidth, 3);
  }
  // With default settings, 0 to 40 gives 42 / 8 = 5.25 per division around a centre of 20.
  TGeneralSettings effective;
  std::vector<TChanData> forty{Channel({0, 40})};
  TDisplaySettings display;
  FitDisplay(effective, forty, 0, display);
  EXPECT_DOUBLE_EQ(display.Channels[0].DivWidth, 5.25);
  EXPECT_DOUBLE_EQ(display.Channels[0].Offset, 20.0);
}

TEST(OsciFit, AChannelWithoutValuesLeavesTheDisplayAsItWas) {
  // The second channel is on but empty, so fitting throws.
  std::vector<TChanData> channels{Channel({1, 2}), Channel({}, 8)};
  TDisplaySettings display;
  display.AxisX.Offset = 3;
  TGeneralSettings effective;
  EXPECT_THROW(FitDisplay(effective, channels, 0, display), std::exception);
  // The X offset and channel 0's default width of 1 are unchanged, so no axis was written before
  // the throw.
  EXPECT_DOUBLE_EQ(display.AxisX.Offset, 3);
  EXPECT_DOUBLE_EQ(display.Channels[0].DivWidth, 1.0);
}

TEST(OsciNumberText, EightDecimalsAtMostInTheChosenUnit) {
  // Times show at most eight decimals without trailing zeros. A value that rounds to zero shows as
  // 0 without a sign.
  EXPECT_EQ(TimeText(0.99), "0.99");
  EXPECT_EQ(TimeText(10), "10");
  EXPECT_EQ(TimeText(-0.5), "-0.5");
  EXPECT_EQ(TimeText(0.123456789), "0.12345679");
  EXPECT_EQ(TimeText(-1e-12), "0");
  TBaseUnit time("Time", "Time");
  time.AddDisplayUnit(TDisplayUnit("s", 0, 1, "SI"));
  time.AddDisplayUnit(TDisplayUnit("ms", 0, 1000, "Metric"));
  // With units the value is converted and suffixed. An unknown unit or no units gives seconds.
  EXPECT_EQ(TimeText(0.099, "ms", &time), "99 ms");
  EXPECT_EQ(TimeText(0.099, "furlong", &time), "0.099 s");
  EXPECT_EQ(TimeText(2, "ms", nullptr), "2 s");
}

// Lays the document out with a fixed measure and joins the plain text of every page.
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
  // Channel 2 is empty and channel 4 is off, so the summary leaves both out. Trigger A compares a
  // level in its unit, and trigger B tests bit 3.
  TSLRef<TSLObject> record(TSLObjectText().TextToObject(
      "[D /RecTime 0.099 /RecTimeDispUnit 'ms' /Pretrigger #1 /PretValue 20 /Delay #1 /DelValue 0.005"
      " /DelTimeDispUnit 'ms' /TrigCond 'TrigAOrB' /Channels [A"
      "   [D /ChannelOn #1 /DirName 'Motion' /VarName 'ActTick' ] [D ]"
      "   [D /ChannelOn #1 /DirName 'Motion' /VarName 'ActSpeed' ] [D /DirName 'Motion' /VarName 'Off' ] ]"
      " /Triggers [A"
      "   [D /TriggerOn #1 /DirName 'Motion' /VarName 'ActSpeed' /VarType 1 /TrigEvent 8 /Level 100.5 /VarUnit 'rpm' ]"
      "   [D /TriggerOn #1 /DirName 'Status' /VarName 'Flags' /VarType 7 /TrigEvent 64 /BitValue 3 ] ] ]"));
  settings.Load(dynamic_cast<TSLDictionary&>(*record));
  TDisplaySettings display;
  // Display channel index 2 is the printout's Channel 3.
  display.Channels[2].Color = 0x0000FF;

  bool plotted = false;
  // The callback adds the plot right after the title.
  const TPrintDocument printout = ComposeOsciPrintout("Trivek Dravoneth - Axis X", settings, display, &time,
                                                      [&](TPrintDocument& document) {
                                                        plotted = true;
                                                        document.AddParagraph("[plot]");
                                                      });
  EXPECT_TRUE(plotted);
  EXPECT_EQ(Lines(printout),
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
  // The channel's label in its graph's colour (red, kept as 0x0000FF).
  TFixedTextMeasure measure;
  const std::vector<TPrintedPage> pages = printout.Layout(measure);
  const auto channel3 = std::find_if(pages[0].Texts.begin(), pages[0].Texts.end(),
                                     [](const TPrintedText& text) { return text.Text.rfind("Channel 3", 0) == 0; });
  ASSERT_NE(channel3, pages[0].Texts.end());
  EXPECT_EQ(channel3->Text.substr(0, channel3->LeadLength), "Channel 3: ");
  // The stored 0x0000FF comes out with its bytes reversed, as 0xFF0000.
  EXPECT_EQ(channel3->LeadColor, 0xFF0000u);

  // Without pretrigger, delay and triggers, their lines go.
  TGeneralSettings plain;
  // Null units and a null plot callback are accepted. Default settings show a 1 s recording,
  // condition None, and no channel, pretrigger or delay lines.
  const std::string text = Lines(ComposeOsciPrintout("T", plain, display, nullptr, nullptr));
  EXPECT_NE(text.find("Recording time: 1 s\nChannels settings:\nTrigger settings:\nTrigger condition: None\n"),
            std::string::npos)
      << text;
}

}  // namespace
