// A recording setting's graph window in the windowed program against the
// simulated drive: opened from the recording list, it refuses to start
// without a channel, records the drive's sine and ramp, fits them, shows
// the measuring cursors and prints. The test writes a screenshot of the
// window with the recording (build/OsciGraphView.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>

#include "scope/OsciClient.h"
#include "scope/OsciPlot.h"
#include "scope/OsciService.h"
#include "scope/OsciVarSources.h"
#include "tests/ui/ProgramOverSimulator.h"
#include "ui/print/QtPrintTarget.h"
#include "ui/scope/OsciGraphViewForm.h"
#include "ui/scope/OsciItemsViewForm.h"
#include "ui/scope/OsciPlotWidget.h"

namespace {

class OsciGraphWindow : public uitest::ProgramOverSimulator {
 protected:
  // Logs in, adds the setting "Trace" in the recording list and opens it.
  void OpenGraph() {
    ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
    ASSERT_TRUE(WaitStarted("BOX1", 15000));
    QTreeWidgetItem* scope = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (scope = OpenNode("Axis X on COM1", {"Oscilloscope"})) != nullptr; }, 3000));
    Window()->Tree().setCurrentItem(scope);
    ASSERT_TRUE(WaitUntil([&] { return ShownForm<TOsciItemsViewForm>() != nullptr; }, 5000));
    TOsciItemsViewForm& list = *ShownForm<TOsciItemsViewForm>();
    list.AnswerName = [](const QString&, const QString&) { return std::optional<std::string>("Trace"); };
    list.AddAction().trigger();
    ASSERT_TRUE(WaitUntil([&] { return list.List().topLevelItemCount() == 1; }, 3000));
    list.List().setCurrentItem(list.List().topLevelItem(0));
    list.SelectAction().trigger();
    ASSERT_TRUE(WaitUntil([&] { return Graph() != nullptr && Graph()->Model() != nullptr; }, 5000));
  }
  TOsciGraphViewForm* Graph() { return ShownForm<TOsciGraphViewForm>(); }

  // The settings dialog as the engineer would fill it: the sine on channel
  // 1, the ramp on channel 2, two seconds in 401 samples from the start
  // (no pretrigger: without a trigger there is nothing before it).
  void ChooseSineAndRamp() {
    TOsciGraphViewModel& model = *Graph()->Model();
    model.EditSettings = [&model](TGeneralSettings& general, TDisplaySettings&, uint8_t pages) {
      EXPECT_EQ(pages, kRecordingPages);
      const std::vector<TVarSection> sections = VariableSections(model.Service().Variables());
      const char* names[] = {"ActSpeed", "ActTick"};
      for (int c = 0; c < 2; ++c)
        for (const TVarSection& section : sections)
          if (const TVarSource* var = section.Find(names[c])) {
            static_cast<TVarSource&>(general.Channels[static_cast<size_t>(c)]) = *var;
            general.Channels[static_cast<size_t>(c)].ChannelOn = true;
          }
      general.NrOfSamples = 401;
      general.RecTime = 2.0;
      general.Pretrigger = false;
      return true;
    };
    Graph()->Action(TOsciGraphAction::Settings).trigger();
  }

  // Pixels of the plot painted in that colour.
  int PixelsOf(QRgb color) {
    const QImage image = Graph()->PlotWidget()->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF) ? 1 : 0;
    return count;
  }
};

TEST_F(OsciGraphWindow, RecordsTheSineAndTheRampFitsThemMeasuresAndPrints) {
  OpenGraph();
  TOsciGraphViewForm& graph = *Graph();
  QAction& run = graph.Action(TOsciGraphAction::Run);
  ASSERT_TRUE(WaitUntil([&] { return run.isEnabled(); }, 3000)) << "the drive's status allows control";
  EXPECT_EQ(run.text(), "Start");
  EXPECT_EQ(graph.RunStatus().text(), "Ready");
  EXPECT_FALSE(graph.Action(TOsciGraphAction::FitView).isEnabled()) << "nothing recorded yet";

  // A new setting has no channel: the start is refused and nothing is sent.
  run.trigger();
  ASSERT_TRUE(WaitUntil([&] { return !MessageBoxTexts().empty(); }, 2000));
  EXPECT_EQ(MessageBoxTexts().front(), "No channel selected!");
  CloseMessageBoxes();
  EXPECT_EQ(graph.Model()->Client().RunState(), TOsciClient::rsIdle);

  ChooseSineAndRamp();
  const TOsciClient& client = graph.Model()->Client();
  ASSERT_TRUE(client.User.Channels[0].ChannelOn && client.User.Channels[1].ChannelOn);
  run.trigger();
  ASSERT_TRUE(WaitUntil([&] { return run.text() == "Abort"; }, 2000)) << "a single shot is aborted, not stopped";
  ASSERT_TRUE(WaitUntil([&] { return client.HasData && graph.RunStatus().text() == "Ready"; }, 15000))
      << graph.RunStatus().text().toStdString();
  EXPECT_EQ(run.text(), "Start");
  EXPECT_EQ(client.Channels[0].Count(), 401);

  // Fit: the time axis spans the recording, each channel's axis its values.
  QAction& fit = graph.Action(TOsciGraphAction::FitView);
  ASSERT_TRUE(fit.isEnabled());
  fit.trigger();
  EXPECT_DOUBLE_EQ(client.Display.AxisX.DivWidth, 0.2);
  for (int c = 0; c < 2; ++c) {
    double min = 0, max = 0;
    client.Channels[static_cast<size_t>(c)].GetMaxMin(min, max);
    const TAxisDisplayInfo& axis = client.Display.Channels[static_cast<size_t>(c)];
    EXPECT_LT(axis.Offset - 4 * axis.DivWidth, min) << "channel " << c + 1;
    EXPECT_GT(axis.Offset + 4 * axis.DivWidth, max) << "channel " << c + 1;
    EXPECT_LT(min, max) << "channel " << c + 1 << " moved while recorded";
  }
  Window()->resize(1000, 640);
  QApplication::processEvents();
  // The sine in red, the ramp in green, as the shipped display settings say.
  EXPECT_GT(PixelsOf(qRgb(0xFF, 0, 0)), 200);
  EXPECT_GT(PixelsOf(qRgb(0, 0x80, 0)), 200);

  // The cursors, with the time between them and both channels' values.
  graph.CursorsAction().trigger();
  ASSERT_TRUE(graph.Plot()->CursorsOn());
  EXPECT_TRUE(graph.CursorsAction().isChecked());
  const TCursorReadout readout = graph.Plot()->Readout();
  EXPECT_GT(readout.DeltaTime, 0);
  EXPECT_EQ(readout.Channels.size(), 2u);
  QApplication::processEvents();
  EXPECT_TRUE(Window()->grab().toImage().save(QString::fromStdString(DV_SCREENSHOT_DIR "/OsciGraphView.png"), "PNG"));

  // Printed: the plot above the summary, into a PDF in place of a printer.
  const std::filesystem::path pdf = dir / "Trace.pdf";
  graph.Model()->ChoosePrinter = [&pdf] { return std::make_unique<TQtPdfTarget>(pdf.string()); };
  const TPrintDocument printout = graph.Model()->Printout();
  TFixedTextMeasure measure;
  const std::vector<TPrintedPage> pages = printout.Layout(measure);
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages[0].Drawings.size(), 1u) << "the plot";
  EXPECT_NE(pages[0].PlainText().find("Channel 1: "), std::string::npos) << pages[0].PlainText();
  EXPECT_NE(pages[0].PlainText().find(" - ActTick"), std::string::npos) << pages[0].PlainText();
  graph.Action(TOsciGraphAction::Print).trigger();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 2000u);
}

}  // namespace
