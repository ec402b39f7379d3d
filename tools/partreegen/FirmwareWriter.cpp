/*
 * Turns a DriveSource into Intel HEX firmware files. ProgramBytes makes the program image,
 * InfoBlocks lays out one 64-byte block for the program and one per module, and IntelHex encodes
 * any list of segments. FirmwareFiles combines these into one full .h86 per SubVersion of the
 * module picked by VersionedModule, plus a program-only part and an information-only part tied
 * together by a .gr2 group. DefaultFirmwarePath must name the same file that FirmwareFiles writes
 * for that module's own sub=, so both build the name through FirmwareFileName.
 */
#include "FirmwareWriter.h"

#include <algorithm>
#include <cstdio>

#include "In2Writer.h"

namespace partreegen {

namespace {

// Little-endian: 0x1234 puts 0x34 at `at` and 0x12 at `at + 1`.
void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Copies at most 16 bytes and leaves the rest of the field at the zeros Block put there; the
// reader refuses longer program names, module names, types and variants, so nothing is cut.
void PutText(Bytes& b, size_t at, const std::string& text) {
  for (size_t i = 0; i < text.size() && i < 16; ++i) b[at + i] = static_cast<uint8_t>(text[i]);
}

// Each block opens with its own length (64), the block kind and the given node type; every other
// byte stays zero until the caller fills it.
Bytes Block(uint16_t nodeType) {
  Bytes b(64, 0);
  Put16(b, 0, 64);
  Put16(b, 2, 1);  // firmware information
  Put16(b, 4, nodeType);
  return b;
}

// The checksum is the two's complement of the low byte of the sum of count, both address bytes,
// type and data. For example, the end record (type 1, no data) sums to 1 and gets FF, giving
// ":00000001FF".
std::string Record(uint8_t type, uint16_t address, const uint8_t* data, size_t count) {
  char text[16];
  std::string line = ":";
  unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF) + type;
  std::snprintf(text, sizeof text, "%02X%04X%02X", static_cast<unsigned>(count), address, type);
  line += text;
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(text, sizeof text, "%02X", data[i]);
    line += text;
    sum += data[i];
  }
  std::snprintf(text, sizeof text, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + text + "\r\n";
}

// The module whose later SubVersions get firmware files of their own.
const Module* VersionedModule(const DriveSource& drive) {
  // Falls back to the first module, which exists because the reader refuses a drive without
  // modules.
  for (const Module& m : drive.modules)
    if (!m.laterSubVersions.empty()) return &m;
  return &drive.modules.front();
}

std::string FirmwareFileName(const DriveSource& drive, int sub) {
  // For example, firmware name ABC with the module at version 3 and SubVersion 1 gives
  // "ABC_V3S1.h86".
  const Module& m = *VersionedModule(drive);
  return drive.firmwareName + "_V" + std::to_string(m.version) + "S" + std::to_string(sub) + ".h86";
}

}  // namespace

std::string IntelHex(const std::vector<Segment>& segments) {
  std::string out;
  // Starting at -1 forces a type 04 record before the first data record. The value carries over
  // between segments, so a segment in the same 64 KiB window as the previous data gets no new 04
  // record.
  int upper = -1;
  for (const Segment& s : segments) {
    size_t i = 0;
    while (i < s.data.size()) {
      const uint32_t address = s.address + static_cast<uint32_t>(i);
      if (static_cast<int>(address >> 16) != upper) {
        upper = static_cast<int>(address >> 16);
        // The 04 record holds the upper 16 bits of the address, high byte first: address
        // 0x00012340 gives ":020000040001F9".
        const uint8_t high[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
        out += Record(0x04, 0, high, 2);
      }
      // A record never crosses a 64 KiB boundary.
      size_t count = std::min<size_t>(16, s.data.size() - i);
      // For example, at address 0x1FFF8 with 20 bytes left, this record takes 8 bytes up to
      // 0x20000, and the next pass begins with a new 04 record.
      count = std::min<size_t>(count, 0x10000 - (address & 0xFFFF));
      out += Record(0x00, static_cast<uint16_t>(address), s.data.data() + i, count);
      i += count;
    }
  }
  return out + Record(0x01, 0, nullptr, 0);
}

// The program block holds the name at 12 and the start address as two 16-bit halves at 28 and 30,
// low half first. Each module block holds its name at 12, type at 28, version at 44, SubVersion at
// 46 and variant at 48. The segment is 64 × (1 + module count) bytes at infoArea, which the reader
// keeps above the program bytes.
Segment InfoBlocks(const DriveSource& drive, const std::map<std::string, int>& subs) {
  Segment s{drive.infoArea, {}};
  Bytes program = Block(2);
  PutText(program, 12, drive.programName);
  Put16(program, 28, static_cast<uint16_t>(drive.programStart));
  Put16(program, 30, static_cast<uint16_t>(drive.programStart >> 16));
  s.data = program;
  for (const Module& m : drive.modules) {
    Bytes b = Block(5);
    PutText(b, 12, m.name);
    PutText(b, 28, m.type);
    Put16(b, 44, static_cast<uint16_t>(m.version));
    // A module not listed in subs keeps its own sub=.
    auto it = subs.find(m.name);
    Put16(b, 46, static_cast<uint16_t>(it == subs.end() ? m.subVersion : it->second));
    PutText(b, 48, m.variant);
    s.data.insert(s.data.end(), b.begin(), b.end());
  }
  return s;
}

Segment ProgramBytes(const DriveSource& drive) {
  Segment s{drive.programStart, Bytes(drive.programBytes)};
  // The pattern depends only on the offset, so every output of the same drive carries identical
  // bytes: byte 0 is 0x5A and byte 1 is 0x79.
  for (uint32_t i = 0; i < drive.programBytes; ++i) s.data[i] = static_cast<uint8_t>(i * 31 + (i >> 8) * 7 + 0x5A);
  return s;
}

std::map<std::string, std::string> FirmwareFiles(const DriveSource& drive) {
  std::map<std::string, std::string> files;
  const Segment program = ProgramBytes(drive);
  const Module& versioned = *VersionedModule(drive);
  // The default file carries the picked module's own SubVersion. Each later SubVersion re-encodes
  // the same program with only that module's block changed.
  files[FirmwareFileName(drive, versioned.subVersion)] = IntelHex({program, InfoBlocks(drive)});
  for (int sub : versioned.laterSubVersions)
    files[FirmwareFileName(drive, sub)] = IntelHex({program, InfoBlocks(drive, {{versioned.name, sub}})});
  // The two parts split the default file's content: the program alone, and the information blocks
  // with every module's own sub=.
  const std::string programPart = drive.firmwareName + "_PROGRAM.h86", infoPart = drive.firmwareName + "_INFO.h86";
  files[programPart] = IntelHex({program});
  files[infoPart] = IntelHex({InfoBlocks(drive)});
  // The group lists the two part names in object text, quoted by ObjectString.
  files[drive.firmwareName + ".gr2"] = "[D /Files [A " + ObjectString(programPart) + ObjectString(infoPart) +
                                       "] /Type " + ObjectString("FirmwareGroup") + "]\n";
  return files;
}

std::string DefaultFirmwarePath(const DriveSource& drive) {
  // Generator stores firmware under "Firmware/", so this path points at the default file it
  // writes.
  return "Firmware/" + FirmwareFileName(drive, VersionedModule(drive)->subVersion);
}

}  // namespace partreegen
