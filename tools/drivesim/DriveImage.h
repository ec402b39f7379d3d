#pragma once
// The drive image: a line-oriented text file that says what drive to be
// (description, memory regions and their content, live signals, information
// blocks, parameters, message ring, recorder, options). Parsing only collects;
// the drive applies the collected lines, so a `drive` or `region` line may come after the
// lines that use its addresses. Every item remembers its file and line for
// the error message.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "DriveDescription.h"
#include "DriveMemory.h"
#include "DriveOptions.h"
#include "LiveSignals.h"
#include "MessageRing.h"
#include "ParameterTable.h"
#include "Recorder.h"
#include "TextUtil.h"

namespace drivesim {

struct ImageWhere {
  std::string file;
  int line = 0;
};

// "image FILE:LINE: message"; main prefixes "drivesim: ".
class ImageError : public std::runtime_error {
 public:
  ImageError(const ImageWhere& where, const std::string& message)
      : std::runtime_error("image " + where.file + ":" + std::to_string(where.line) + ": " + message) {}
};

struct ImageRegion {
  std::string name;
  uint64_t firstUnit = 0, lastUnit = 0;
  RegionKind kind = RegionKind::Ram;
  uint64_t sectorUnits = 0;
  ImageWhere where;
};

// fill, load, hex and info lines, applied in file order.
struct ImageWrite {
  uint64_t address = 0;
  bool byteAddress = false;  // Intel HEX addresses count bytes, all others address units
  Bytes data;
  ImageWhere where;
};

struct ImageLiveSignal {
  uint64_t unitAddress = 0;
  LiveSignalDef def;  // def.firstByte is set when the drive is built
  ImageWhere where;
};

struct ImageParam {
  ParameterDef def;
  ImageWhere where;
};

// Without its line the drive takes the defaults when they fit its memory map
// and otherwise has no recorder or message ring.
struct ImageRecorder {
  RecorderGeometry geometry;
  bool given = false;
  ImageWhere where;
};

struct ImageMessageRing {
  MessageRingConfig config;
  bool given = false;
  ImageWhere where;
};

struct DriveImage {
  std::string source = "built-in";
  DriveDescription description;
  ImageWhere descriptionWhere;
  DriveOptions options;
  std::vector<ImageRegion> regions;
  std::vector<ImageWrite> writes;
  std::vector<ImageLiveSignal> live;
  std::vector<ImageParam> params;
  ImageRecorder recorder;
  ImageMessageRing messageRing;
};

// Throw ImageError.
DriveImage ParseImageFile(const std::string& path);
// `name` is used in messages; `baseDir` resolves include/load/hex names.
void ParseImageText(const std::string& text, const std::string& name, const std::string& baseDir, DriveImage& image,
                    int depth = 0);
// The minimal drive without a file: description, memory map, live signals,
// test word and program node; no modules, no parameters.
DriveImage BuiltInImage();

}  // namespace drivesim
