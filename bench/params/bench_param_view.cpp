// The parameter view and print over the shipped drive's tree (built on an
// Offline device from build/bin/ParTrees, every value at its default):
// (a) opening the view of the largest directory, from the model's first
// turn to the painted list (goal under 100 ms), and (b) printing the whole
// tree from "_ROOT" into a PDF file (goal under 2 s).
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "OfflineParameterDevice.h"
#include "Stats.h"
#include "devices/modules/ModuleItem.h"
#include "params/DriveValue.h"
#include "params/ParameterTreePrint.h"
#include "params/ParameterViewModel.h"
#include "script/ObjectText.h"
#include "script/SLDictionary.h"
#include "ui/params/ParAppViewForm.h"
#include "ui/print/QtPrintTarget.h"

namespace {

using Clock = std::chrono::steady_clock;
// Turns a steady_clock span into fractional milliseconds, so 1,500 µs reads as 1.5.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
// Each goal is judged by the slowest of these runs, not by the median, as the exit status shows.
constexpr int kRuns = 5;
constexpr double kViewGoalMs = 100;
constexpr double kPrintGoalMs = 2000;

// Parses each named .IN2 file as object text. The fixed order matters because BuildTree below
// pairs the names with trees[0] to trees[2]. Anything parsed that is not a TSLDictionary leaves a
// null entry through the dynamic_cast.
std::vector<TSLRef<TSLDictionary>> ReadTrees(const std::filesystem::path& dir) {
  std::vector<TSLRef<TSLDictionary>> trees;
  for (const char* name : {"SIMCORE_AX_V1S2", "SIMIO_DIO_V2S0_B", "SIMSYS_BASE_V3S1"}) {
    std::ifstream in(dir / (std::string(name) + ".IN2"));
    // Reads the whole file into one string; the empty braces are the default end iterator.
    std::string text((std::istreambuf_iterator<char>(in)), {});
    TSLRef<TSLObject> parsed(TSLObjectText().TextToObject(text));
    trees.emplace_back(dynamic_cast<TSLDictionary*>(parsed.get()));
  }
  return trees;
}

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication exists, so Qt picks the offscreen platform and needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The Offline device and the ParTrees folder are both looked up beside this binary.
  const std::filesystem::path bin = std::filesystem::canonical("/proc/self/exe").parent_path();
  TOfflineParameterDevice device(bin.string());
  if (!device.Started()) {
    std::printf("the Offline device did not start\n");
    return 1;
  }
  const auto trees = ReadTrees(bin / "ParTrees");
  TParameterService& params = device.Params();
  params.BuildTree({{"SIMCORE_AX_V1S2", trees[0].get()}, {"SIMIO_DIO_V2S0_B", trees[1].get()},
                    {"SIMSYS_BASE_V3S1", trees[2].get()}});
  params.UpdateVisibility();
  // Puts every parameter at its SI default and commits only those that have a drive value, so the
  // view and the print show defaults.
  for (TParameter* p : params.Parameters()) {
    p->SetDefault(usSI);
    if (p->DriveValue() != nullptr) p->Commit();
  }
  // The directory with the most rows a user sees (visible, editable, readable values).
  const uint32_t editMask = params.GetAppFlag("EditPar");
  TParameter* largest = nullptr;
  size_t most = 0;
  for (TParameter* p : params.Parameters()) {
    if (!p->IsDirectory()) continue;
    size_t rows = 0;
    p->ForEachChild([&](TParameter& c) {
      rows += !c.IsDirectory() && c.IsVisible() && c.HasAppFlags(editMask) && (c.Permission & 0x01) != 0 ? 1 : 0;
    });
    // The strict comparison keeps the first directory met when two have the same row count.
    if (rows > most) most = rows, largest = p;
  }
  std::printf("%d parameters; largest directory '%s' with %zu values\n", params.ParameterCount(),
              largest->Caption.c_str(), most);

  std::vector<double> opens;
  for (int run = 0; run < kRuns; ++run) {
    // A fresh form and a fresh model for each run, so every timing includes building the model and
    // the first paint.
    TParAppViewForm form;
    form.PanelWidget().resize(800, 600);
    const auto start = Clock::now();
    TParameterViewModel model(params, *largest, "", [] { return usMetric; });
    form.Show(&model);
    // Pumps the device's events until the model has rows and no request of it is still open.
    device.PumpUntil([&] { return !model.Rows().empty() && model.Requests() == 0; });
    form.PanelWidget().grab();  // painted as a window would
    opens.push_back(Ms(Clock::now() - start));
  }
  const bench::Summary open = bench::Summarize(opens);
  std::printf("open and paint the view: median %.1f ms, max %.1f ms (goal < %.0f ms) %s\n", open.median, open.max,
              kViewGoalMs, bench::Verdict(open.max < kViewGoalMs));

  const std::filesystem::path pdf = std::filesystem::temp_directory_path() / "dv-bench-params.pdf";
  std::vector<double> prints;
  size_t pages = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = Clock::now();
    // Composing the document and writing the PDF are both inside the timed span.
    const TPrintDocument document = TParameterTreePrint::Compose(params, *params.Root(), 0x03, usMetric);
    TQtPdfTarget(pdf.string()).Print(document);
    prints.push_back(Ms(Clock::now() - start));
    TFixedTextMeasure measure;
    // Pages are laid out again with a fixed text measure after the clock stopped, so counting adds
    // nothing to the time. Each run overwrites the count.
    pages = document.Layout(measure).size();
  }
  // Reads the size of the file the last run wrote, before removing it.
  const auto bytes = std::filesystem::file_size(pdf);
  std::filesystem::remove(pdf);
  const bench::Summary print = bench::Summarize(prints);
  std::printf("print the tree to PDF (%zu pages, %ju bytes): median %.1f ms, max %.1f ms (goal < %.0f ms) %s\n", pages,
              static_cast<uintmax_t>(bytes), print.median, print.max, kPrintGoalMs,
              bench::Verdict(print.max < kPrintGoalMs));
  // Exits 0 only when both slowest runs beat their goals. For example, one 120 ms open fails even
  // with a 40 ms median.
  return open.max < kViewGoalMs && print.max < kPrintGoalMs ? 0 : 1;
}
