/*
 * Parses the line-based drive image text into a DriveImage. Each non-empty line is split into
 * words and handed to a new LineParser, which dispatches on the first word and appends regions,
 * byte writes, live signals, parameters and settings to the shared image. Any error throws
 * ImageError with the file name and line number. An include line parses another file into the same
 * image, resolving relative paths against the including file's directory and limiting the nesting
 * depth. Addresses are not checked against the memory map here; the drive does that when it is
 * built.
 */
#include "DriveImage.h"

#include <fstream>
#include <sstream>

#include "InfoBlocks.h"
#include "IntelHexReader.h"

namespace drivesim {

namespace {

// Bounds nested includes, which also stops an include cycle.
constexpr int kMaxIncludeDepth = 16;

// Parsed like any file under the name built-in, so error line numbers count lines of this text.
const char* const kBuiltInImage = R"(# The built-in minimal drive.
drive version=0x20 asize=3 wsize=2 step=2 maxmsg=255 flashbase=0x010000 name=TVK-SIM info=0x0001,0x0102,0,0
region signals  0x000000 0x000FFF ram
region user     0x001000 0x001FFF ram
region params   0x002000 0x005FFF ram
region messages 0x006000 0x0063FF ram
region free     0x006400 0x00FFFF ram
region flash    0x010000 0x04FFFF flash sector=0x10000
region objects  0x0E0000 0x0EFFFF nvram
region eeprom   0x0F0000 0x0F7FFF nvram
region recorder 0x100000 0x13FFFF ram
live 0x000100 u16 tick
live 0x000102 s16 sine amp=1000 period_ms=1000
live 0x000104 u16 bits b0=1000 b1=500
live 0x000106 s16 triangle amp=500 period_ms=2000
live 0x000108 s32 ramp per_ms=1 when=running
live 0x00010C f32d sine amp=1 period_ms=1000
live 0x000110 s48 ramp per_ms=1000 when=running
fill 0x001000 EFBE
info 0x04FF00 node=2 text1=SIMPROG start=0x012000
)";

// Reads in binary mode so the bytes stay unchanged; false when the file cannot be opened or a read
// error occurs, while an empty file succeeds.
bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

// For example, a/b/c.img gives a/b, /c.img gives / and c.img gives the current directory.
std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string Resolve(const std::string& baseDir, const std::string& name) {
  // Absolute names are kept; others are joined, so base . and x.hex give ./x.hex.
  if (!name.empty() && name[0] == '/') return name;
  return baseDir + "/" + name;
}

// One line's parser; `fail` throws with the line's place.
class LineParser {
 public:
  // A parser lives for one line; the image it fills is shared by every line and every included
  // file.
  LineParser(DriveImage& image, ImageWhere where, std::string baseDir, int depth)
      : image_(image), where_(std::move(where)), baseDir_(std::move(baseDir)), depth_(depth) {}

  // The word list is never empty here because ParseImageText skips blank lines.
  void Parse(const std::vector<std::string>& w) {
    const std::string& keyword = w[0];
    if (keyword == "include") return Include(w);
    if (keyword == "drive") return Drive(w);
    if (keyword == "region") return Region(w);
    if (keyword == "fill") return Fill(w);
    if (keyword == "load") return Load(w);
    if (keyword == "hex") return Hex(w);
    if (keyword == "live") return Live(w);
    if (keyword == "info") return Info(w);
    if (keyword == "option") return Option(w);
    if (keyword == "param") return Param(w);
    if (keyword == "recorder") return RecorderLine(w);
    if (keyword == "msgring") return MessageRingLine(w);
    Fail("unknown directive " + keyword);
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const { throw ImageError(where_, message); }

  // Values above max are rejected as bad numbers, so the narrowing casts in the handlers cannot
  // truncate; asize=256 fails here.
  uint64_t Number(const std::string& text, const char* what, uint64_t max = UINT64_MAX) const {
    auto v = ParseNumberUpTo(text, max);
    if (!v) Fail(std::string(what) + ": bad number '" + text + "'");
    return *v;
  }

  double Real(const std::string& text, const char* what) const {
    auto v = ParseReal(text);
    if (!v) Fail(std::string(what) + ": bad number '" + text + "'");
    return *v;
  }

  // The counts include the keyword itself.
  void Arity(const std::vector<std::string>& w, size_t least, size_t most, const char* form) const {
    if (w.size() < least || w.size() > most) Fail(std::string("expected: ") + form);
  }

  std::pair<std::string, std::string> KeyValue(const std::string& word) const {
    auto kv = SplitKeyValue(word);
    if (!kv) Fail("expected key=value, got '" + word + "'");
    return *kv;
  }

  void Include(const std::vector<std::string>& w) {
    Arity(w, 2, 2, "include FILE");
    if (depth_ >= kMaxIncludeDepth) Fail("includes nested too deeply (a cycle?)");
    const std::string path = Resolve(baseDir_, w[1]);
    std::string text;
    if (!ReadWholeFile(path, text)) Fail("cannot read " + path);
    // The included file is parsed one level deeper, with its own directory as the base for its
    // relative paths.
    ParseImageText(text, path, DirectoryOf(path), image_, depth_ + 1);
  }

  void Drive(const std::vector<std::string>& w) {
    DriveDescription& d = image_.description;
    // Any subset of keys may appear; keys left out keep the defaults or an earlier drive line's
    // values, and later lines override.
    for (size_t i = 1; i < w.size(); ++i) {
      const auto [key, value] = KeyValue(w[i]);
      if (key == "version") {
        d.talkVersion = static_cast<uint8_t>(Number(value, "version", 255));
      } else if (key == "asize") {
        d.addressSize = static_cast<uint8_t>(Number(value, "asize", 255));
      } else if (key == "wsize") {
        d.wordSize = static_cast<uint8_t>(Number(value, "wsize", 255));
      } else if (key == "step") {
        d.addressStep = static_cast<uint8_t>(Number(value, "step", 255));
      } else if (key == "maxmsg") {
        d.maxMessage = static_cast<uint8_t>(Number(value, "maxmsg", 255));
      } else if (key == "flashbase") {
        d.flashBase = static_cast<uint32_t>(Number(value, "flashbase", 0xFFFFFFFF));
      } else if (key == "name") {
        // Checked here as well, so the error points at this line.
        if (value.size() > 16) Fail("name is longer than 16 bytes");
        d.name = value;
      } else if (key == "info") {
        std::vector<std::string> parts;
        std::string part;
        std::istringstream s(value);
        while (std::getline(s, part, ',')) parts.push_back(part);
        // For example, info=0x0001,0x0102,0,0 yields four words, while 1,2,3 fails.
        if (parts.size() != 4) Fail("info needs four words separated by commas");
        for (size_t k = 0; k < 4; ++k) d.infoWords[k] = static_cast<uint16_t>(Number(parts[k], "info", 0xFFFF));
      } else {
        Fail("unknown drive key " + key);
      }
    }
    // The last drive line is the one Drive names when the combined description fails validation.
    image_.descriptionWhere = where_;
  }

  void Region(const std::vector<std::string>& w) {
    Arity(w, 5, 6, "region NAME START END ram|nvram|flash|rom [sector=SIZE]");
    ImageRegion r;
    r.name = w[1];
    r.firstUnit = Number(w[2], "START");
    r.lastUnit = Number(w[3], "END");
    if (r.lastUnit < r.firstUnit) Fail("END lies before START");
    auto kind = ParseRegionKind(w[4]);
    if (!kind) Fail("region kind must be ram, nvram, flash or rom");
    r.kind = *kind;
    if (w.size() == 6) {
      const auto [key, value] = KeyValue(w[5]);
      if (key != "sector") Fail("unknown region key " + key);
      if (r.kind != RegionKind::Flash) Fail("only flash regions have sectors");
      r.sectorUnits = Number(value, "sector");
      // The sector size counts units and must divide the region's unit count; 0x40000 units with
      // sector=0x10000 give four sectors.
      if (r.sectorUnits == 0 || (r.lastUnit - r.firstUnit + 1) % r.sectorUnits != 0) {
        Fail("sector size must divide the region size");
      }
    }
    r.where = where_;
    // A region with an existing name, including one from an included file, replaces it in place,
    // keeping its position.
    for (auto& existing : image_.regions) {
      if (existing.name == r.name) {
        existing = r;
        return;
      }
    }
    image_.regions.push_back(r);
  }

  void Fill(const std::vector<std::string>& w) {
    Arity(w, 3, 3, "fill ADDR HEXBYTES");
    auto bytes = ParseHexBytes(w[2]);
    if (!bytes || bytes->empty()) Fail("HEXBYTES must be an even number of hex digits");
    // false marks a unit address, scaled to bytes when the drive is built.
    image_.writes.push_back({Number(w[1], "ADDR"), false, std::move(*bytes), where_});
  }

  void Load(const std::vector<std::string>& w) {
    Arity(w, 3, 3, "load ADDR FILE");
    const std::string path = Resolve(baseDir_, w[2]);
    std::string content;
    if (!ReadWholeFile(path, content)) Fail("cannot read " + path);
    // The file's raw bytes are written at a unit address.
    image_.writes.push_back({Number(w[1], "ADDR"), false, Bytes(content.begin(), content.end()), where_});
  }

  void Hex(const std::vector<std::string>& w) {
    Arity(w, 2, 2, "hex FILE");
    const std::string path = Resolve(baseDir_, w[1]);
    std::string content;
    if (!ReadWholeFile(path, content)) Fail("cannot read " + path);
    HexReadResult hex = ReadIntelHex(content);
    // The message names the hex file's own line, not the image line.
    if (!hex.error.empty()) Fail(path + " line " + std::to_string(hex.errorLine) + ": " + hex.error);
    for (auto& piece : hex.pieces)
      image_.writes.push_back({piece.byteAddress, true, std::move(piece.data), where_});
  }

  void Live(const std::vector<std::string>& w) {
    if (w.size() < 4) Fail("expected: live ADDR TYPE GEN [key=value...]");
    ImageLiveSignal live;
    live.where = where_;
    live.unitAddress = Number(w[1], "ADDR");
    auto type = ParseLiveType(w[2]);
    if (!type) Fail("live TYPE must be u16, s16, u32, s32, u48, s48 or f32d");
    auto gen = ParseLiveGenerator(w[3]);
    if (!gen) Fail("live GEN must be tick, sine, triangle, ramp, const or bits");
    LiveSignalDef& s = live.def;
    s.type = *type;
    s.generator = *gen;
    for (size_t i = 4; i < w.size(); ++i) {
      const auto [key, value] = KeyValue(w[i]);
      // Each key is accepted only for the generators it belongs to; any other combination fails
      // below.
      const bool wave = s.generator == LiveGenerator::Sine || s.generator == LiveGenerator::Triangle;
      if (wave && key == "amp") {
        s.amplitude = Real(value, "amp");
      } else if (wave && key == "period_ms") {
        s.periodMs = Real(value, "period_ms");
        if (s.periodMs <= 0) Fail("period_ms must be positive");
      } else if (wave && key == "offset") {
        s.offset = Real(value, "offset");
      } else if (s.generator == LiveGenerator::Ramp && key == "per_ms") {
        s.perMs = Real(value, "per_ms");
      } else if (s.generator == LiveGenerator::Ramp && key == "when") {
        if (value != "running" && value != "always") Fail("when must be running or always");
        // when=running makes the ramp advance only while the program runs.
        s.whileRunning = value == "running";
      } else if (s.generator == LiveGenerator::Const && key == "value") {
        s.value = Real(value, "value");
      } else if (s.generator == LiveGenerator::Bits && key.size() >= 2 && key[0] == 'b' &&
                 ParseNumberUpTo(key.substr(1), 15)) {
        // The bN key was already checked to hold 0..15, so ParseNumber succeeds and indexes a
        // valid bit; b0=1000 sets bit 0's period.
        s.bitPeriodsMs[*ParseNumber(key.substr(1))] = Real(value, key.c_str());
      } else {
        Fail("key " + key + " does not belong to generator " + w[3]);
      }
    }
    image_.live.push_back(live);
  }

  void Info(const std::vector<std::string>& w) {
    if (w.size() < 3) Fail("expected: info ADDR node=N [type=1] [text1=..] [text2=..] [text3=..] ...");
    const uint64_t address = Number(w[1], "ADDR");
    std::string error;
    // Keys are read from word 2 onward, after the address.
    InfoBlock block = ParseInfoKeys(w, 2, error);
    if (!error.empty()) Fail(error);
    // The encoded block becomes an ordinary write at a unit address.
    image_.writes.push_back({address, false, block.Encode(), where_});
  }

  void Option(const std::vector<std::string>& w) {
    if (w.size() < 2) Fail("expected: option KEY=VALUE");
    for (size_t i = 1; i < w.size(); ++i) {
      const auto [key, value] = KeyValue(w[i]);
      // Options are applied in order; the first bad one fails the line.
      const std::string error = image_.options.Set(key, value);
      if (!error.empty()) Fail(error);
    }
  }

  // Signed decimal ("-5") or a number as everywhere else.
  int64_t Signed(const std::string& text, const char* what) const {
    // -5 parses 5 and negates it; the 2^62 limit keeps the magnitude inside int64_t.
    const bool negative = !text.empty() && text[0] == '-';
    auto v = ParseNumberUpTo(negative ? text.substr(1) : text, uint64_t{1} << 62);
    if (!v) Fail(std::string(what) + ": bad number '" + text + "'");
    return negative ? -static_cast<int64_t>(*v) : static_cast<int64_t>(*v);
  }

  void Param(const std::vector<std::string>& w) {
    ParameterDef p;
    bool hasUpid = false, hasKind = false;
    std::optional<std::string> def;
    for (size_t i = 1; i < w.size(); ++i) {
      // ro and run are bare flags with no value.
      if (w[i] == "ro") {
        p.readOnly = true;
        continue;
      }
      if (w[i] == "run") {
        p.writableWhileRunning = true;
        continue;
      }
      const auto [key, value] = KeyValue(w[i]);
      if (key == "upid") {
        p.upid = static_cast<uint16_t>(Number(value, "upid", 0xFFFF));
        hasUpid = true;
      } else if (key == "kind") {
        auto kind = ParseParamKind(value);
        if (!kind) Fail("kind must be u16, s16, u32, s32, u48, s48, bool16, string, dir16 or bits16");
        p.kind = *kind;
        hasKind = true;
      } else if (key == "ram") {
        p.ramUnit = Number(value, "ram");
      } else if (key == "rom") {
        p.romUnit = Number(value, "rom");
      } else if (key == "rambit") {
        p.ramBit = static_cast<uint32_t>(Number(value, "rambit", 63));
      } else if (key == "rombit") {
        p.romBit = static_cast<uint32_t>(Number(value, "rombit", 63));
      } else if (key == "width") {
        p.width = static_cast<uint32_t>(Number(value, "width", 16));
      } else if (key == "def") {
        def = value;
      } else if (key == "min") {
        p.min = Signed(value, "min");
      } else if (key == "max") {
        p.max = Signed(value, "max");
      } else if (key == "maxsize") {
        p.maxSize = static_cast<uint32_t>(Number(value, "maxsize", 31));
      } else if (key == "inst") {
        p.instance = static_cast<uint32_t>(Number(value, "inst", 255));
      } else if (key == "name") {
        p.name = value;
      } else {
        Fail("unknown param key " + key);
      }
    }
    // upid, kind and def are required, so a parameter cannot end up with default values for them.
    if (!hasUpid || !hasKind || !def) Fail("param needs upid=, kind= and def=");
    // def is interpreted after the loop, so its meaning follows kind whatever order the keys come
    // in; a string parameter keeps the text.
    if (p.kind == ParamKind::String) {
      p.defText = *def;
    } else {
      p.def = Signed(*def, "def");
    }
    image_.params.push_back({p, where_});
  }

  void RecorderLine(const std::vector<std::string>& w) {
    for (size_t i = 1; i < w.size(); ++i) {
      const auto [key, value] = KeyValue(w[i]);
      if (const std::string error = SetRecorderKey(image_.recorder.geometry, key, value); !error.empty()) Fail(error);
    }
    // The given flag makes a recorder configuration that later fails an error instead of just
    // leaving the drive without one.
    image_.recorder.given = true;
    image_.recorder.where = where_;
  }

  void MessageRingLine(const std::vector<std::string>& w) {
    MessageRingConfig& c = image_.messageRing.config;
    for (size_t i = 1; i < w.size(); ++i) {
      const auto [key, value] = KeyValue(w[i]);
      if (key == "start") {
        c.startUnit = Number(value, "start");
      } else if (key == "size") {
        // Values above 0xFFFF are rejected as bad numbers before the cast.
        c.sizeBytes = static_cast<uint32_t>(Number(value, "size", 0xFFFF));
      } else if (key == "msgsize") {
        c.msgSize = static_cast<uint32_t>(Number(value, "msgsize", 255));
      } else if (key == "info") {
        c.info = static_cast<uint8_t>(Number(value, "info", 255));
      } else {
        Fail("unknown msgring key " + key);
      }
    }
    // As for the recorder, given turns a later configuration failure into an error at this line.
    image_.messageRing.given = true;
    image_.messageRing.where = where_;
  }

  DriveImage& image_;
  ImageWhere where_;
  std::string baseDir_;
  int depth_;
};

}  // namespace

DriveImage ParseImageFile(const std::string& path) {
  DriveImage image;
  image.source = path;
  std::string text;
  if (!ReadWholeFile(path, text)) throw ImageError({path, 0}, "cannot read the file");
  ParseImageText(text, path, DirectoryOf(path), image);
  return image;
}

void ParseImageText(const std::string& text, const std::string& name, const std::string& baseDir, DriveImage& image,
                    int depth) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Lines are numbered from 1 for error messages.
  while (std::getline(in, line)) {
    ++number;
    const ImageWhere where{name, number};
    WordSplit split = SplitWords(line, true);
    if (!split.error.empty()) throw ImageError(where, split.error);
    if (split.words.empty()) continue;
    // A new parser per line carries that line's place into any error.
    LineParser(image, where, baseDir, depth).Parse(split.words);
  }
}

DriveImage BuiltInImage() {
  DriveImage image;
  ParseImageText(kBuiltInImage, "built-in", ".", image);
  // source is set after parsing.
  image.source = "built-in";
  return image;
}

}  // namespace drivesim
