// The data generated into the program directory, as the program and the
// simulator meet it: every parameter tree decodes with the program's own
// object-text decoder and carries the keys the program reads, and the
// simulator started on the generated image names the three modules.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "script/ObjectText.h"
#include "script/RefObj.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/SLRecord.h"
#include "script/SLRef.h"
#include "script/Scalars.h"
#include "tests/drivesim/SimulatorProcess.h"
#include "tests/partreegen/HexCheck.h"

namespace {

// The program directory path, taken from the DV_PROGRAM_DIR macro supplied at compile time.
const std::string kProgramDir = DV_PROGRAM_DIR;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string rather than
// throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lists the names in dir that end in suffix, matched case-sensitively and longer than the suffix
// itself. The names are sorted because readdir returns entries in no fixed order; a directory that
// cannot be opened yields an empty list.
std::vector<std::string> FilesIn(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The keys the program reads per parameter type, written out from the
// parameter model rather than taken from the generator.
const std::map<std::string, std::set<std::string>>& RequiredKeys() {
  // Built once, on the first call. Each type's set is the common keys plus its own extras, and the
  // child types carry no UPID, so the read-bit check skips them. The map holds 19 types, the count
  // the coverage test expects.
  static const std::map<std::string, std::set<std::string>> keys = [] {
    const std::set<std::string> common = {"Name",     "Level",     "Caption",     "Permission", "AppFlags",
                                          "HelpIndex", "AddrUsage", "DisplayMode", "UseVFlag"};
    const std::set<std::string> integer = {"UPID",     "UUID",     "RomAddress", "RamAddress",
                                           "MinValue", "MaxValue", "DefValue"};
    const std::set<std::string> dir16 = {"UPID", "DefValue", "RomAddress", "RamAddress"};
    const std::set<std::string> bits = {"UPID", "DefValue", "RomAddress", "RomBitAddr", "RamAddress", "RamBitAddr"};
    const std::set<std::string> text = {"UPID", "DefValue", "RomAddress", "RamAddress", "MaxSize"};
    std::map<std::string, std::set<std::string>> k;
    auto with = [&](std::set<std::string> extra) {
      extra.insert(common.begin(), common.end());
      return extra;
    };
    k["Directory"] = common;
    k["ClassDir"] = common;
    k["CapDir"] = with(text);
    k["String"] = with(text);
    k["RadioDir16"] = with(dir16);
    k["CheckDir16"] = with(dir16);
    k["EnumDir16"] = with(dir16);
    k["RadioDirBit"] = with(bits);
    // Bool16 alone adds SetVFlag to the bit-address keys; RadioDirBit uses them as they are.
    auto b = bits;
    b.insert("SetVFlag");
    k["Bool16"] = with(b);
    k["RadioChild"] = with({"ChildValue", "SetVFlag"});
    k["CheckChild"] = with({"ChildValue", "SetVFlag"});
    k["RadioChildBit"] = with({"ChildValue", "SetVFlag"});
    k["EnumChild"] = with({"ChildValue"});
    for (const char* kind : {"UInt16", "SInt16", "UInt32", "SInt32", "UInt48", "SInt48"}) k[kind] = with(integer);
    return k;
  }();
  return keys;
}

class GeneratedData : public ::testing::Test {
 protected:
  GeneratedData() { slruntime::SetRefObjManager(&manager_); }
  ~GeneratedData() override {
    // Trees and the decoder are released and the pool drained while manager_ is still the
    // installed manager; only then is it detached.
    trees_.clear();
    text_.reset();
    manager_.DrainPool();
    slruntime::SetRefObjManager(nullptr);
  }

  // Decodes each tree file once and caches it by file name; the decoder is created on first use
  // and then shared. A root that is not a dictionary comes back as nullptr.
  TSLDictionary* Tree(const std::string& file) {
    auto it = trees_.find(file);
    if (it != trees_.end()) return it->second.get();
    if (!text_) text_.emplace();
    TSLRef<TSLObject> object(text_->TextToObject(ReadFile(kProgramDir + "/ParTrees/" + file)));
    auto* root = dynamic_cast<TSLDictionary*>(object.get());
    trees_[file] = TSLRef<TSLDictionary>(root);
    return root;
  }

  static TSLDictionary* Dict(TSLObject* o) { return dynamic_cast<TSLDictionary*>(o); }
  static TSLArray* Array(TSLObject* o) { return dynamic_cast<TSLArray*>(o); }
  // INT64_MIN marks a missing or non-integer value, so a check can tell it apart from a real
  // number.
  static int64_t Int(TSLObject* o) {
    auto* i = dynamic_cast<TSLLongint*>(o);
    return i ? i->GetInteger() : INT64_MIN;
  }
  // Returns a marker text for a missing or non-string value, so a failed comparison shows a
  // readable value.
  static std::string Str(TSLObject* o) {
    auto* s = dynamic_cast<TSLString*>(o);
    return s ? s->GetText() : "<not a string>";
  }

  // The three modules the drive image carries; the later SIMCORE sub-version is left out and
  // compared only in its own test.
  const std::vector<std::string> kModules = {"SIMCORE_AX_V1S2.IN2", "SIMIO_DIO_V2S0_B.IN2", "SIMSYS_BASE_V3S1.IN2"};

  TRefObjManager manager_;
  std::optional<TSLObjectText> text_;
  std::map<std::string, TSLRef<TSLDictionary>> trees_;
};

// Each tree must decode to a dictionary with the six top-level keys, the four named application
// flags, complete unit entries with real-valued scales, and well-formed parameter records.
TEST_F(GeneratedData, EveryTreeDecodesWithTheKeysTheProgramReads) {
  const std::vector<std::string> files = FilesIn(kProgramDir + "/ParTrees", ".IN2");
  ASSERT_EQ(files, (std::vector<std::string>{"SIMCORE_AX_V1S2.IN2", "SIMCORE_AX_V1S3.IN2", "SIMIO_DIO_V2S0_B.IN2",
                                              "SIMSYS_BASE_V3S1.IN2"}));
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    TSLDictionary* root = Tree(file);
    ASSERT_NE(root, nullptr);
    for (const char* key : {"ApplicationFlags", "Units", "VisibilityFlags", "ParameterArray", "MessageSources",
                            "DriveInfo"})
      EXPECT_TRUE(root->NameExists(key)) << key;
    TSLDictionary* flags = Dict(root->GetObjWithName("ApplicationFlags"));
    ASSERT_NE(flags, nullptr);
    for (const char* flag : {"PreLoad", "SavePar", "EditPar", "OsciVar"}) EXPECT_TRUE(flags->NameExists(flag)) << flag;
    TSLArray* units = Array(root->GetObjWithName("Units"));
    ASSERT_NE(units, nullptr);
    for (int i = 0; i < units->GetCount(); ++i) {
      TSLDictionary* u = Dict(units->GetObjAtIndex(i));
      ASSERT_NE(u, nullptr);
      for (const char* key : {"UUID", "UnitName", "ImperialCaption", "ImperialOffset", "ImperialScale",
                              "MetricCaption", "MetricOffset", "MetricScale", "SICaption", "SIOffset", "SIScale"})
        EXPECT_TRUE(u->NameExists(key)) << key;
      EXPECT_NE(dynamic_cast<TSLDouble*>(u->GetObjWithName("SIScale")), nullptr) << "scales are reals";
    }
    TSLArray* records = Array(root->GetObjWithName("ParameterArray"));
    ASSERT_NE(records, nullptr);
    ASSERT_GT(records->GetCount(), 0);
    int previous = 0;
    // previous starts at 0, so the first record must be level 1, and each later record may go at
    // most one level deeper than the one before, as in a depth-first listing. Example: levels 1,
    // 2, 3, 2, 1 pass; 1, 3 fails.
    for (int i = 0; i < records->GetCount(); ++i) {
      auto* r = dynamic_cast<TSLRecord*>(records->GetObjAtIndex(i));
      ASSERT_NE(r, nullptr) << "entry " << i;
      const std::string type = r->GetRecordTypeName();
      auto required = RequiredKeys().find(type);
      ASSERT_NE(required, RequiredKeys().end()) << type;
      // Every key the program reads for this type must be present; several of them are read below.
      for (const std::string& key : required->second) ASSERT_TRUE(r->NameExists(key)) << type << " " << key;
      const int64_t level = Int(r->GetObjWithName("Level"));
      ASSERT_TRUE(level >= 1 && level <= previous + 1) << Str(r->GetObjWithName("Name")) << " level " << level;
      previous = static_cast<int>(level);
      ASSERT_LE(Str(r->GetObjWithName("Caption")).size(), 31u);
      // Only bits 1 and 4 are tested: usages 3 and 259 have bit 1 alone and 12 has bit 4 alone, so
      // each passes, while 5 has both and would fail.
      const int64_t usage = Int(r->GetObjWithName("AddrUsage"));
      if (required->second.count("UPID")) {
        // Exactly one read bit: RAM or ROM.
        EXPECT_TRUE(((usage & 1) != 0) != ((usage & 4) != 0)) << Str(r->GetObjWithName("Name"));
      }
    }
  }
}

// Gathers facts across the three modules that the program must be able to handle, and checks them
// at the end against fixed counts and sets.
TEST_F(GeneratedData, TheDriveCoversWhatTheProgramMustMeet) {
  std::set<std::string> types, names, flagTypes, usages;
  std::map<std::string, std::set<std::string>> modes;  // integer kind → display modes
  std::set<int64_t> upids, permissions;
  std::set<std::string> savedClassDirs, extremes;
  std::map<std::string, int64_t> appFlags;
  size_t count = 0, flagCount = 0, sharedAppFlags = 0;
  int maxLevel = 0;
  for (const std::string& file : kModules) {
    TSLDictionary* moduleFlags = Dict(Tree(file)->GetObjWithName("ApplicationFlags"));
    for (int i = 0; i < moduleFlags->GetCount(); ++i) {
      const std::string flag = moduleFlags->GetNameAtIndex(i);
      const int64_t value = Int(moduleFlags->GetObjAtIndex(i));
      // Application flags are merged across the modules; a name seen before must carry the same
      // value, and such sharing must happen at least once.
      if (appFlags.count(flag)) {
        ++sharedAppFlags;
        EXPECT_EQ(appFlags[flag], value) << flag << " differs in " << file;
      }
      appFlags[flag] = value;
    }
    std::vector<std::pair<std::string, std::string>> chain;  // type and name per level
    TSLArray* records = Array(Tree(file)->GetObjWithName("ParameterArray"));
    for (int i = 0; i < records->GetCount(); ++i) {
      auto* r = dynamic_cast<TSLRecord*>(records->GetObjAtIndex(i));
      const std::string type = r->GetRecordTypeName(), name = Str(r->GetObjWithName("Name"));
      // Cuts the chain back to this record's ancestors before appending it. Example: after levels
      // 1, 2 and 3, a level-2 record resizes the chain to one entry, dropping the old levels 2 and
      // 3.
      chain.resize(Int(r->GetObjWithName("Level")) - 1);
      chain.emplace_back(type, name);
      // The SavePar mask comes from the merged flags, whose shared values must agree. For a saved
      // record, the nearest enclosing ClassDir (or the record itself, if it is one) is counted.
      if (Int(r->GetObjWithName("AppFlags")) & appFlags.at("SavePar")) {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
          if (it->first == "ClassDir") {
            savedClassDirs.insert(it->second);
            break;
          }
      }
      if (r->NameExists("MinValue")) {
        const int64_t lo = Int(r->GetObjWithName("MinValue")), hi = Int(r->GetObjWithName("MaxValue"));
        // Records the integer kinds whose limits reach their type's full range; for UInt48 a
        // maximum above 2^32 is enough.
        if (type == "SInt16" && lo == -32768 && hi == 32767) extremes.insert("SInt16");
        if (type == "SInt32" && lo == INT32_MIN && hi == INT32_MAX) extremes.insert("SInt32");
        if (type == "UInt48" && hi > (int64_t{1} << 32)) extremes.insert("UInt48");
      }
      ++count;
      types.insert(type);
      // Names and UPIDs must be unique across the whole drive, not just within a module.
      EXPECT_TRUE(names.insert(name).second) << "duplicate " << name;
      if (r->NameExists("UPID")) {
        EXPECT_TRUE(upids.insert(Int(r->GetObjWithName("UPID"))).second) << name;
      }
      // Only integer records have MinValue, so modes gets one entry per integer kind, six in all,
      // and each must show all four display modes.
      if (r->NameExists("MinValue")) modes[type].insert(Str(r->GetObjWithName("DisplayMode")));
      permissions.insert(Int(r->GetObjWithName("Permission")));
      usages.insert(std::to_string(Int(r->GetObjWithName("AddrUsage"))));
      maxLevel = std::max<int>(maxLevel, static_cast<int>(Int(r->GetObjWithName("Level"))));
    }
    TSLArray* flags = Array(Tree(file)->GetObjWithName("VisibilityFlags"));
    for (int i = 0; i < flags->GetCount(); ++i)
      flagTypes.insert(Str(Dict(flags->GetObjAtIndex(i))->GetObjWithName("Type")));
    flagCount += flags->GetCount();
  }
  EXPECT_GE(savedClassDirs.size(), 10u);
  EXPECT_LE(savedClassDirs.size(), 20u);
  EXPECT_GE(flagCount, 30u);
  EXPECT_LE(flagCount, 60u);
  EXPECT_GT(sharedAppFlags, 0u);
  EXPECT_EQ(extremes, (std::set<std::string>{"SInt16", "SInt32", "UInt48"}));
  EXPECT_GT(count, 2200u);
  EXPECT_LT(count, 2700u);
  // 19 is the number of types in RequiredKeys, so every listed type must occur somewhere on the
  // drive.
  EXPECT_EQ(types.size(), 19u);
  for (const auto& [kind, seen] : modes)
    for (const char* mode : {"SCALED", "HEX", "DEC", "BIN"}) EXPECT_TRUE(seen.count(mode)) << kind << " " << mode;
  EXPECT_EQ(modes.size(), 6u);
  for (int64_t p : {0x33, 0x13, 0x30, 0x11}) EXPECT_TRUE(permissions.count(p)) << p;
  for (const char* u : {"3", "12", "11", "1", "259"}) EXPECT_TRUE(usages.count(u)) << u;
  EXPECT_EQ(maxLevel, 5);
  EXPECT_EQ(flagTypes, (std::set<std::string>{"B", "C", "I"}));
}

TEST_F(GeneratedData, MessageSourcesAndDriveInfo) {
  std::set<int64_t> ids;
  for (const std::string& file : kModules) {
    TSLArray* sources = Array(Tree(file)->GetObjWithName("MessageSources"));
    ASSERT_NE(sources, nullptr);
    for (int i = 0; i < sources->GetCount(); ++i) {
      TSLDictionary* source = Dict(sources->GetObjAtIndex(i));
      ASSERT_NE(source, nullptr);
      for (const char* key : {"Name", "Caption", "SourceID", "MsgArr"}) ASSERT_TRUE(source->NameExists(key)) << key;
      // SourceIDs must be unique across all three modules, and together they form exactly the set
      // checked after the loop.
      EXPECT_TRUE(ids.insert(Int(source->GetObjWithName("SourceID"))).second);
      TSLArray* definitions = Array(source->GetObjWithName("MsgArr"));
      ASSERT_NE(definitions, nullptr);
      for (int k = 0; k < definitions->GetCount(); ++k) {
        TSLDictionary* d = Dict(definitions->GetObjAtIndex(k));
        const int64_t type = Int(d->GetObjWithName("MSGType"));
        // Type 4 entries are read from RadioChildArray and type 6 entries from CheckChildArray;
        // any other type fails.
        ASSERT_TRUE(type == 4 || type == 6);
        TSLArray* entries = Array(d->GetObjWithName(type == 4 ? "RadioChildArray" : "CheckChildArray"));
        ASSERT_NE(entries, nullptr);
        ASSERT_GT(entries->GetCount(), 0);
        for (int e = 0; e < entries->GetCount(); ++e) {
          EXPECT_NE(Int(Dict(entries->GetObjAtIndex(e))->GetObjWithName("Value")), INT64_MIN);
          EXPECT_FALSE(Str(Dict(entries->GetObjAtIndex(e))->GetObjWithName("Caption")).empty());
        }
      }
    }
  }
  EXPECT_EQ(ids, (std::set<int64_t>{1, 2, 3, 4, 5, 6, 16, 17, 32}));
  TSLDictionary* info = Dict(Tree("SIMSYS_BASE_V3S1.IN2")->GetObjWithName("DriveInfo"));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Array(info->GetObjWithName("Ports"))->GetCount(), 4);
  TSLDictionary* motor = Dict(Array(info->GetObjWithName("Motors"))->GetObjAtIndex(0));
  EXPECT_EQ(Str(motor->GetObjWithName("Name")), "M1");
  EXPECT_EQ(Int(motor->GetObjWithName("ID")), 1);
}

TEST_F(GeneratedData, LaterSubVersionKeepsTheEarlierTree) {
  std::map<std::string, int64_t> s2, s3;
  // Each pair names a file and the map to fill with the UPID per parameter name, using -1 for
  // records without one.
  for (auto [file, into] : {std::pair{"SIMCORE_AX_V1S2.IN2", &s2}, {"SIMCORE_AX_V1S3.IN2", &s3}}) {
    TSLArray* records = Array(Tree(file)->GetObjWithName("ParameterArray"));
    for (int i = 0; i < records->GetCount(); ++i) {
      auto* r = dynamic_cast<TSLRecord*>(records->GetObjAtIndex(i));
      (*into)[Str(r->GetObjWithName("Name"))] = r->NameExists("UPID") ? Int(r->GetObjWithName("UPID")) : -1;
    }
  }
  EXPECT_GT(s3.size(), s2.size());
  // Every name in the earlier sub-version must exist in the later one with the same UPID; a
  // missing name yields -2, which differs from the -1 of a record without a UPID.
  for (const auto& [name, upid] : s2) EXPECT_EQ(s3.count(name) ? s3.at(name) : -2, upid) << name;
}

TEST_F(GeneratedData, ImageParamLinesMatchTheTrees) {
  std::map<int64_t, std::string> lines;  // UPID → the image's param line
  std::istringstream image(ReadFile(kProgramDir + "/drivesim.img"));
  for (std::string line; std::getline(image, line);) {
    // rfind from position 0 tests only for the prefix "param ".
    if (line.rfind("param ", 0) != 0) continue;
    // The UPID is the hex text after "upid=" up to the next space; a line holding upid=1A followed
    // by a space gives 26.
    const size_t at = line.find("upid=") + 5;
    // A trailing space is added so that a field at the end of the line still matches the
    // space-bounded searches below.
    lines[std::stoll(line.substr(at, line.find(' ', at) - at), nullptr, 16)] = line + " ";
  }
  size_t valued = 0;
  for (const std::string& file : kModules) {
    TSLArray* records = Array(Tree(file)->GetObjWithName("ParameterArray"));
    for (int i = 0; i < records->GetCount(); ++i) {
      auto* r = dynamic_cast<TSLRecord*>(records->GetObjAtIndex(i));
      if (!r->NameExists("UPID")) continue;
      ++valued;
      const int64_t upid = Int(r->GetObjWithName("UPID"));
      ASSERT_TRUE(lines.count(upid)) << Str(r->GetObjWithName("Name"));
      const std::string& line = lines[upid];
      EXPECT_NE(line.find(" name=" + Str(r->GetObjWithName("Name")) + " "), std::string::npos) << line;
      const int64_t rom = Int(r->GetObjWithName("RomAddress"));
      if (rom != 0) {
        char text[32];
        // Formats the address as six upper-case hex digits, so 0x12000 is searched for as "
        // rom=0x012000 ".
        std::snprintf(text, sizeof text, " rom=0x%06llX ", static_cast<unsigned long long>(rom));
        EXPECT_NE(line.find(text), std::string::npos) << line;
      }
    }
  }
  // Each UPID record must have matched a line and no line may be left over; this count relies on
  // UPIDs being unique.
  EXPECT_EQ(lines.size(), valued);
}

TEST_F(GeneratedData, FirmwareFilesAreStrictIntelHexAndTheGroupDecodes) {
  const std::vector<std::string> files = FilesIn(kProgramDir + "/Firmware", ".h86");
  ASSERT_EQ(files.size(), 4u);
  for (const std::string& file : files) {
    std::map<uint32_t, uint8_t> bytes;
    EXPECT_EQ(hexcheck::Read(ReadFile(kProgramDir + "/Firmware/" + file), bytes), "") << file;
    // Every byte must fall within 0x010000 to 0x04FFFF, the range this test accepts as flash.
    for (const auto& [address, value] : bytes)
      ASSERT_TRUE(address >= 0x010000 && address <= 0x04FFFF) << file << " writes outside flash";
  }
  std::map<uint32_t, uint8_t> s2, s3;
  hexcheck::Read(ReadFile(kProgramDir + "/Firmware/SIMDRIVE_V1S2.h86"), s2);
  hexcheck::Read(ReadFile(kProgramDir + "/Firmware/SIMDRIVE_V1S3.h86"), s3);
  // 0x04FF40 is the second 64-byte slot after the program block at 0x04FF00, and offset 46 holds
  // the sub-version, as the simulator test reads it: 2 and 3 for the two images.
  EXPECT_EQ(s2.at(0x04FF40 + 46), 2);
  EXPECT_EQ(s3.at(0x04FF40 + 46), 3);
  EXPECT_EQ(s2.at(0x012000), s3.at(0x012000));
  text_.emplace();
  TSLRef<TSLObject> group(text_->TextToObject(ReadFile(kProgramDir + "/Firmware/SIMDRIVE.gr2")));
  TSLDictionary* g = Dict(group.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Str(g->GetObjWithName("Type")), "FirmwareGroup");
  TSLArray* parts = Array(g->GetObjWithName("Files"));
  ASSERT_NE(parts, nullptr);
  ASSERT_EQ(parts->GetCount(), 2);
  // Read clears part on each call, so each file's bytes are merged on their own, and insert keeps
  // the first file's byte where two files share an address. Together, the two parts must equal the
  // V1S2 image.
  std::map<uint32_t, uint8_t> whole, part;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(hexcheck::Read(ReadFile(kProgramDir + "/Firmware/" + Str(parts->GetObjAtIndex(i))), part), "");
    whole.insert(part.begin(), part.end());
  }
  EXPECT_EQ(whole, s2);
}

// The simulator started on the generated image finds the program node and
// the three modules by the information search, as the module service does.
TEST(GeneratedDrive, SimulatorNamesTheThreeModules) {
  simtest::SimulatorProcess sim({"--image", kProgramDir + "/drivesim.img"});
  ASSERT_TRUE(sim.Ready()) << sim.Stderr();
  simtest::LineClient line(sim.Link());
  ASSERT_TRUE(line.IsOpen());
  // Logs in first; the answer must hold more than two bytes, and byte 1 of it must be 0.
  auto login = line.Exchange({0x01});
  ASSERT_TRUE(login && login->size() > 2 && (*login)[1] == 0) << (login ? simtest::ToHex(*login) : "none");

  std::vector<std::string> found;
  uint32_t from = 0x04FF00;
  // guard bounds the search at eight steps, which is enough for the program block and three
  // modules. Each step sends "from" as three little-endian bytes.
  for (int guard = 0; guard < 8; ++guard) {
    auto answer = line.Exchange({0x25, static_cast<uint8_t>(from), static_cast<uint8_t>(from >> 8),
                                 static_cast<uint8_t>(from >> 16), 0x01});
    ASSERT_TRUE(answer && answer->size() >= 2) << "no answer";
    // A byte 1 of 0x05 ends the search; otherwise the eight-byte answer carries the found address
    // in bytes 2 to 4.
    if ((*answer)[1] == 0x05) break;
    ASSERT_EQ(answer->size(), 8u) << simtest::ToHex(*answer);
    const uint32_t at = (*answer)[2] | (*answer)[3] << 8 | (*answer)[4] << 16;
    // Reads the 64-byte block at that address; the 66-byte answer has two leading bytes before the
    // data.
    auto block = line.Exchange({0x30, static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8),
                                static_cast<uint8_t>(at >> 16), 64});
    ASSERT_TRUE(block && block->size() == 66u && (*block)[1] == 0);
    const uint8_t* b = block->data() + 2;
    // Text fields are 16 bytes long and are cut at the first zero byte.
    auto text = [&](int offset) {
      std::string s(reinterpret_cast<const char*>(b + offset), 16);
      return s.substr(0, s.find('\0'));
    };
    const int nodeType = b[4] | b[5] << 8;
    // Node type 2 is the program block, whose offset 12 holds the program name; module blocks give
    // name, type, version, sub-version and an optional variant, joined as in SIMIO_DIO_V2S0_B.
    if (nodeType == 2) {
      found.push_back("program " + text(12));
    } else {
      const std::string variant = text(48);
      found.push_back(text(12) + "_" + text(28) + "_V" + std::to_string(b[44] | b[45] << 8) + "S" +
                      std::to_string(b[46] | b[47] << 8) + (variant.empty() ? "" : "_" + variant));
    }
    // The next search starts just past the block found, so each block is reported once.
    from = at + 64;
  }
  EXPECT_EQ(found, (std::vector<std::string>{"program SIMPROG", "SIMCORE_AX_V1S2", "SIMIO_DIO_V2S0_B",
                                              "SIMSYS_BASE_V3S1"}));
}

TEST(GeneratedDrive, ExpectedTablesListEveryParameterAndModule) {
  const std::string parameters = ReadFile(std::string(DV_EXPECTED_DIR) + "/parameters.tsv");
  const std::string modules = ReadFile(std::string(DV_EXPECTED_DIR) + "/modules.tsv");
  EXPECT_EQ(parameters.rfind("Module\tName\tType\t", 0), 0u);
  EXPECT_NE(parameters.find("SIMCORE_AX_V1S2\tSVU16Hex\tUInt16\t"), std::string::npos);
  // One value shown four ways: hex $001A, decimal 26, 16-bit binary and scaled 26.0; the next
  // check expects $FFFF to appear as -1.
  EXPECT_NE(parameters.find("\t$001A\t26\t0000000000011010\t26.0\t"), std::string::npos);
  EXPECT_NE(parameters.find("\t$FFFF\t-1\t1111111111111111\t"), std::string::npos);
  EXPECT_NE(parameters.find("\t0.032 m\t32.0 mm\t"), std::string::npos);
  // The SIMIO module sits in the third information slot, at 0x04FF80, with node type 5, as in the
  // hex test's module block.
  EXPECT_NE(modules.find("0x04FF80\t5\tSIMIO_DIO_V2S0_B\tSIMIO\tDIO\t2\t0\tB\n"), std::string::npos);
}

}  // namespace

namespace {

// The fixtures are object text the decoder reads (but for the one with the
// syntax error), so a test using them meets the fault it names and no other.
TEST_F(GeneratedData, FixturesDecodeButForTheSyntaxError) {
  const std::string dir = DV_FIXTURES_DIR;
  const std::vector<std::string> files = FilesIn(dir, ".IN2");
  ASSERT_EQ(files.size(), 12u);
  text_.emplace();
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string text = ReadFile(dir + "/" + file);
    if (file == "SYNTAX_T_V1S0.IN2") {
      // Only this file must throw; a new decoder is made afterwards, so the later files are not
      // decoded by one that stopped partway through a text.
      EXPECT_ANY_THROW(text_->TextToObject(text));
      text_.reset();
      text_.emplace();
      continue;
    }
    TSLRef<TSLObject> root(text_->TextToObject(text));
    ASSERT_NE(root.get(), nullptr);
    // Exactly one fixture, NOTDICT_T_V1S0.IN2, decodes to a root that is not a dictionary.
    EXPECT_EQ(Dict(root.get()) == nullptr, file == "NOTDICT_T_V1S0.IN2");
  }
}

}  // namespace
