// Program entry: the same program with windows and without (-NoForm).
#include <clocale>
#include <string>
#include <vector>

#include "app/ProgramRunner.h"
#include "app/registry/CommandLine.h"
#include "platform/ProgramPath.h"
#include "platform/Stderr.h"
#include "platform/TerminationSignals.h"
#ifdef DRAVONETH_WITH_UI
#include "ui/shell/QtProgram.h"
#endif

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  // Before any thread exists, so that every thread inherits the mask.
  platform::TerminationSignals::Block();

  std::string executable;
  try {
    executable = platform::ExecutablePath();
  } catch (const std::exception& e) {
    platform::WriteStderrLine(e.what());
    return 1;
  }

  if (TCommandLine::Parse(args).Has("NoForm")) return RunHeadlessProgram(args, executable);
#ifdef DRAVONETH_WITH_UI
  return RunQtProgram(argv[0], args, executable);
#else
  platform::WriteStderrLine("This build has no windows: start it with -NoForm");
  return 1;
#endif
}
