/*
 * Runs one generation. It reads the drive and its modules at options.scale and builds them. It
 * then renders every module description, firmware file and the simulator image into one map keyed
 * by path relative to outDir. The map is written afterwards, followed by the two test tables when
 * expectedDir is set, so a refusal while reading, building or rendering throws before any file is
 * touched.
 */
#include "Generator.h"

#include <map>

#include "FirmwareWriter.h"
#include "ImageWriter.h"
#include "In2Writer.h"
#include "OutputFile.h"
#include "SourceReader.h"
#include "TreeBuilder.h"

namespace partreegen {

size_t Generate(const GeneratorOptions& options) {
  DriveSource drive = SourceReader(options.scale).ReadDriveFile(options.drivePath);
  const bool stress = options.scale > 1;
  // Any scale above 1 also switches on the stress output, here and in the image.
  BuildDrive(drive, {stress});

  // Everything is produced before the first file is written.
  std::map<std::string, std::string> files;
  size_t count = 0;
  for (const Module& m : drive.modules) {
    // Counts the parameters of each module as building left them.
    count += m.params.size();
    files["ParTrees/" + m.FullName(m.subVersion) + ".IN2"] = ModuleDescriptionText(m, m.subVersion);
    // Each later SubVersion gets its own .IN2 under its own full name.
    for (int sub : m.laterSubVersions) files["ParTrees/" + m.FullName(sub) + ".IN2"] = ModuleDescriptionText(m, sub);
  }
  for (const auto& [name, content] : FirmwareFiles(drive)) files["Firmware/" + name] = content;
  files["drivesim.img"] = DriveImageText(drive, stress);
  // Files are written in the map's sorted path order, each one atomically on its own.
  for (const auto& [name, content] : files) WriteFileAtomically(options.outDir + "/" + name, content);
  if (!options.expectedDir.empty()) {
    WriteFileAtomically(options.expectedDir + "/parameters.tsv", ExpectedParametersTsv(drive));
    WriteFileAtomically(options.expectedDir + "/modules.tsv", ExpectedModulesTsv(drive));
  }
  return count;
}

}  // namespace partreegen
