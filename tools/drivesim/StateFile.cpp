/*
 * Saves and restores the flash and nvram regions of a Drive as text. SaveDriveState writes a
 * header and then, for each persistent region, a `# region` line and `fill ADDR HEX` lines to a
 * temporary file, which it renames over the target. LoadDriveState parses the lines back, skipping
 * those that SplitWords returns no words for, and writes each fill into drive memory only when it
 * lies in a flash or nvram region. Both report failure as text, and the first bad line stops
 * loading.
 */
#include "StateFile.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Drive.h"

namespace drivesim {

namespace {

constexpr size_t kBytesPerLine = 32;
constexpr const char* kHeader = "# drivesim state: flash and nvram";

bool Persistent(RegionKind kind) { return kind == RegionKind::Flash || kind == RegionKind::Nvram; }

}  // namespace

std::string SaveDriveState(const Drive& drive, const std::string& path) {
  const uint32_t unit = drive.Description().UnitBytes();
  // Addresses get two hex digits per address byte.
  const int digits = 2 * drive.Description().addressSize;
  // Written beside the target and renamed, so a crash never leaves half a state.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    if (!out) return "cannot write " + temporary;
    out << kHeader << "\n";
    for (const MemoryRegion& r : drive.Memory().Regions()) {
      if (!Persistent(r.kind)) continue;
      out << "# region " << r.name << "\n";
      // Lines hold whole address units, so every address is exact.
      const size_t step = kBytesPerLine / unit * unit;
      for (size_t offset = 0; offset < r.bytes.size(); offset += step) {
        const size_t n = std::min(step, r.bytes.size() - offset);
        // For example, with firstByte 0x1000, unit 2 and offset 32, the address written is 0x1020
        // / 2 = 0x810.
        out << "fill 0x" << HexNumber((r.firstByte + offset) / unit, digits) << " "
            << HexDigits(std::span(r.bytes).subspan(offset, n)) << "\n";
      }
    }
    out.flush();
    if (!out) return "cannot write " + temporary;
  }
  // The target is replaced only after the whole file has been flushed without error.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) return "cannot replace " + path;
  return {};
}

std::string LoadDriveState(Drive& drive, const std::string& path) {
  std::ifstream in(path);
  if (!in) return "cannot read state " + path;
  const uint32_t unit = drive.Description().UnitBytes();
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = "state " + path + ":" + std::to_string(number) + ": ";
    WordSplit split = SplitWords(line, true);
    if (split.words.empty()) continue;
    if (split.words.size() != 3 || split.words[0] != "fill") return where + "expected: fill ADDR HEX";
    auto address = ParseNumber(split.words[1]);
    auto bytes = ParseHexBytes(split.words[2]);
    if (!address || !bytes || bytes->empty()) return where + "bad address or bytes";
    // A fill must fit wholly inside one region that holds the full byte range. Lines read before a
    // rejected one have already been written to memory.
    const MemoryRegion* r = drive.Memory().RegionHolding(*address * unit, bytes->size());
    if (!r || !Persistent(r->kind)) return where + "bytes lie outside the flash and nvram regions";
    drive.Memory().Write(*address * unit, *bytes);
  }
  return {};
}

}  // namespace drivesim
