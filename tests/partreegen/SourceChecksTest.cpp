// The generator's checks on small sources: each fault is refused with a
// message naming the file and line, and sound sources are laid out as the
// program and the simulator expect.
#include <gtest/gtest.h>

#include "tools/partreegen/In2Writer.h"
#include "tools/partreegen/SourceReader.h"
#include "tools/partreegen/TreeBuilder.h"

namespace {

using namespace partreegen;

const char* const kHeader =
    "module A type=T version=1 sub=0 upid_base=0x1000\n"
    "flags PreLoad=1 SavePar=2 EditPar=4 OsciVar=8\n"
    "unit 1 NoUnit si=:1:0 metric=:1:0 imperial=:1:0\n"
    "vflag B Lin\n";

// Builds a drive whose parameter RAM runs from 0x2000 to ramLast and whose ROM is 0xF0000-0xF7FFF.
// It reads module a behind the header and module b, if given, as it stands, then lays both out.
// Any SourceError from reading or building reaches the caller.
DriveSource Drive(const std::string& a, const std::string& b = {}, uint32_t ramLast = 0x5FFF) {
  DriveSource d;
  d.paramRam = {0x2000, ramLast, true};
  d.paramRom = {0xF0000, 0xF7FFF, true};
  const SourceReader reader;
  d.modules.push_back(reader.ReadModuleText(kHeader + a, "a.pt"));
  // b gets no header, so its lines count from 1 and it must start with its own module line, as the
  // cases below do.
  if (!b.empty()) d.modules.push_back(reader.ReadModuleText(b, "b.pt"));
  BuildDrive(d);
  return d;
}

// Returns the refusal text, or "accepted" when the sources build, so a case that should fail shows
// a plain word instead of a match. Only SourceError is caught, so any other exception fails the
// test.
std::string Refusal(const std::string& a, const std::string& b = {}, uint32_t ramLast = 0x5FFF) {
  try {
    Drive(a, b, ramLast);
  } catch (const SourceError& e) {
    return e.what();
  }
  return "accepted";
}

// Searches every module in order and returns the first parameter with this name. An absent name
// throws, so a layout test fails instead of reading a bad reference.
const Param& Find(const DriveSource& d, const std::string& name) {
  for (const Module& m : d.modules)
    for (const Param& p : m.params)
      if (p.name == name) return p;
  throw std::runtime_error("no parameter " + name);
}

struct RefusalCase {
  const char* label;
  const char* a;      // after the header (which takes lines 1-4)
  const char* b;      // a second module, or ""
  // Matched as a substring of the refusal, so a case may give just the fault, as RepeatWithoutEnd
  // does.
  const char* message;
};

// In DuplicateUpid, P takes 0x1000 from upid_base and Q asks for the same number. In
// UpidRangesOverlap, A numbers P and Q 0x1000 and 0x1001, and B's base 0x1001 hands R a number
// already taken. LimitsBeyondKind shows a missing max= filled with the type's largest value,
// 32767. The caption in CaptionTooLong is 32 bytes, one over the limit. Equations are postfix,
// operands before their operator, and a one-letter name in them is read as a command token.
const RefusalCase kRefusals[] = {
    {"DuplicateName", "ClassDir D \"D\"\n  UInt16 P \"P\"\n  UInt16 P \"Q\"\n", "",
     "a.pt:7: duplicate parameter name 'P' (first at a.pt:6)"},
    {"DuplicateNameAcrossModules", "UInt16 P \"P\"\n",
     "module B type=T version=1 sub=0 upid_base=0x2000\nUInt16 P \"P\"\n",
     "b.pt:2: duplicate parameter name 'P' (first at a.pt:5)"},
    {"DuplicateUpid", "UInt16 P \"P\"\nUInt16 Q \"Q\" upid=0x1000\n", "",
     "a.pt:6: duplicate UPID 0x1000 of 'Q' (also 'P' at a.pt:5)"},
    {"UpidRangesOverlap", "UInt16 P \"P\"\nUInt16 Q \"Q\"\n",
     "module B type=T version=1 sub=0 upid_base=0x1001\nUInt16 R \"R\"\n", "b.pt:2: duplicate UPID 0x1001 of 'R'"},
    {"UpidBeyond16Bits", "UInt16 P \"P\" upid=0x10000\n", "", "a.pt:5: P: UPID 0x10000 is not 16-bit"},
    {"FirstRecordAtLevel2", "  UInt16 P \"P\"\n", "", "a.pt:5: can't insert parameter 'P' at level 2"},
    {"LevelSkipped", "ClassDir D \"D\"\n      UInt16 P \"P\"\n", "", "a.pt:6: can't insert parameter 'P' at level 4"},
    {"OddIndent", "ClassDir D \"D\"\n   UInt16 P \"P\"\n", "", "a.pt:6: indent by two blanks per level"},
    {"ValueCannotHoldChildren", "UInt16 P \"P\"\n  UInt16 Q \"Q\"\n", "", "a.pt:6: UInt16 'P' cannot hold children"},
    {"UnknownType", "ClassDir D \"D\"\n  UInt17 P \"P\"\n", "", "a.pt:6: unknown parameter type 'UInt17'"},
    {"ChildOfWrongChoice", "EnumDir16 E \"E\"\n  RadioChild R \"R\" value=1\n", "",
     "a.pt:6: children of EnumDir16 'E' are EnumChild, not RadioChild"},
    {"ChildWithoutChoice", "ClassDir D \"D\"\n  CheckChild C \"C\" value=1\n", "",
     "a.pt:6: CheckChild 'C' must be a child of a CheckDir16"},
    {"UnknownApplicationFlag", "UInt16 P \"P\" flags=SavePar,Nope\n", "",
     "a.pt:5: P: unknown application flag 'Nope'"},
    {"ConflictingApplicationFlag", "UInt16 P \"P\"\n", "module B type=T version=1 sub=0 upid_base=0x2000\n"
                                                      "flags SavePar=0x10\n",
     "b.pt:1: application flag SavePar is 0x10 here but 0x2 in an earlier module"},
    {"UseVFlagMissing", "UInt16 P \"P\" vflag=Rot\n", "", "a.pt:5: visibility flag with name 'Rot' not found"},
    {"FlagOfOtherModuleNotImported", "UInt16 P \"P\"\n", "module B type=T version=1 sub=0 upid_base=0x2000\nUInt16 Q \"Q\" vflag=Lin\n",
     "b.pt:2: visibility flag with name 'Lin' not found"},
    {"ImportWithoutEarlierModule", "vflag I Rot\n", "", "a.pt:5: I flag 'Rot' names no flag of an earlier module"},
    {"FlagDeclaredTwice", "vflag B P\n", "module B type=T version=1 sub=0 upid_base=0x2000\nvflag C P = Lin !\n",
     "b.pt:2: visibility flag 'P' already declared at a.pt:5"},
    {"UnknownFlagType", "vflag Q Rot\n", "", "a.pt:5: unknown visibility flag type 'Q' for 'Rot'"},
    {"EquationNamesMissingFlag", "vflag C Rot = Lin Nope #\n", "",
     "a.pt:5: visibility flag with name 'Nope' not found (equation of 'Rot')"},
    {"EquationOperatorWithoutOperands", "vflag C Rot = Lin &\n", "",
     "a.pt:5: equation of 'Rot': '&' lacks operands"},
    {"EquationLeavesTwoValues", "vflag C Rot = Lin Lin\n", "",
     "a.pt:5: equation of 'Rot' must leave exactly one value"},
    {"EquationUnknownToken", "vflag C Rot = Lin ?\n", "", "a.pt:5: undefined command token: ?"},
    {"CircularFlags", "vflag C Xa = Ya !\nvflag C Ya = Lin Xa &\n", "", "a.pt:6: circular references between C flags 'Ya' and 'Xa'"},
    {"OneLetterFlagInEquation", "vflag B F\nvflag C Rot = F !\n", "", "a.pt:6: undefined command token: F"},
    {"SetVFlagCalculated", "vflag C Rot = Lin !\nBool16 P \"P\" setvflag=Rot\n", "",
     "a.pt:6: P: 'Rot' is calculated; parameters set only B flags"},
    {"FlagHidesItsOwnSetter", "vflag C Rot = Lin !\nClassDir D \"D\" vflag=Rot\n  Bool16 P \"P\" setvflag=Lin\n", "",
     "a.pt:7: P sets flag 'Lin', which decides whether it is visible"},
    {"UnitMissing", "UInt16 P \"P\" unit=77\n", "", "a.pt:5: P: unit 77 is not defined"},
    {"UnitDefinedTwice", "", "module B type=T version=1 sub=0 upid_base=0x2000\n"
                             "unit 1 Again si=:1:0 metric=:1:0 imperial=:1:0\n",
     "b.pt:2: unit UUID 1 already defined at a.pt:3"},
    {"RamRegionOverflows", "UInt32 P \"P\"\nUInt32 Q \"Q\"\n", "",
     "a.pt:6: Q: the RAM copies overflow their region 0x2000-0x2005"},
    {"LiveOverlapsCopies", "UInt16 P \"P\" usage=ram-ro live=0x2004\n", "",
     "a.pt:5: P: live address 0x2004 overlaps the parameter copies"},
    {"LimitsBeyondKind", "SInt16 P \"P\" min=-40000\n", "", "a.pt:5: P: limits -40000..32767 do not fit SInt16"},
    {"DefaultOutsideLimits", "UInt16 P \"P\" min=10 max=20 def=5\n", "", "a.pt:5: P: default 5 lies outside 10..20"},
    {"StringTooLong", "String S \"S\" maxsize=32\n", "", "a.pt:5: S: maxsize= must be 1..31"},
    {"CaptionTooLong", "UInt16 P \"A caption of thirty-two bytes...\"\n", "",
     "a.pt:5: P: caption longer than 31 bytes"},
    {"KeyOfAnotherType", "ClassDir D \"D\" min=3\n", "", "a.pt:5: D: ClassDir takes no min="},
    {"UnknownUsage", "UInt16 P \"P\" usage=flash\n", "", "a.pt:5: P: unknown usage 'flash'"},
    {"RepeatWithoutEnd", "repeat i=1..2\nUInt16 P{i} \"P\"\n", "", "'repeat' without 'end'"},
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, NameFileLineAndFault) {
  const RefusalCase& c = GetParam();
  // Only RamRegionOverflows shrinks parameter RAM to 0x2000-0x2005, so P's UInt32 leaves no room
  // for Q. Every other case gets the region up to 0x5FFF.
  EXPECT_NE(Refusal(c.a, c.b, std::string(c.label) == "RamRegionOverflows" ? 0x2005 : 0x5FFF).find(c.message),
            std::string::npos)
      << Refusal(c.a, c.b);
}

// Each instance is named by its label, so labels must stay unique and made of letters, digits and
// underscores, as Google Test requires.
INSTANTIATE_TEST_SUITE_P(PartreeGen, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(PartreeGen, FirstModuleMustDefineTheFlagsTheProgramReads) {
  DriveSource d;
  d.paramRam = {0x2000, 0x5FFF, true};
  d.paramRom = {0xF0000, 0xF7FFF, true};
  d.modules.push_back(SourceReader().ReadModuleText(
      "module A type=T version=1 sub=0 upid_base=0x1000\nflags PreLoad=1 SavePar=2 OsciVar=8\n", "a.pt"));
  try {
    BuildDrive(d);
    FAIL() << "accepted";
  } catch (const SourceError& e) {
    EXPECT_STREQ(e.what(), "a.pt:1: the first module must define the application flag EditPar");
  }
}

TEST(PartreeGen, LaysOutUpidsAddressesAndSharedBitWords) {
  const DriveSource d = Drive(
      "ClassDir D \"D\"\n"
      "  UInt16 P \"P\" def=3\n"
      "  Bool16 B1 \"B1\" bits=W\n"
      "  SInt48 Q \"Q\"\n"
      "  Bool16 B2 \"B2\" bits=W\n"
      "  RadioDirBit R \"R\" bits=W\n"
      "    RadioChildBit R0 \"R0\" value=0\n"
      "    RadioChildBit R5 \"R5\" value=5\n"
      "  String S \"S\" maxsize=5 def=\"ab\"\n"
      "  UInt16 L \"L\" usage=ram-ro live=0x0104\n"
      "  CapDir C \"C\" maxsize=8\n");
  // A ClassDir gets no UPID (-1) and uses none of the base, so P, the first value, takes 0x1000
  // and the first RAM and ROM addresses.
  EXPECT_EQ(Find(d, "D").upid, -1);
  EXPECT_EQ(Find(d, "P").upid, 0x1000);
  EXPECT_EQ(Find(d, "P").ramAddress, 0x2000u);
  EXPECT_EQ(Find(d, "P").romAddress, 0xF0000u);
  // The three bit values share one word, in order; R's field is three bits.
  for (const char* name : {"B1", "B2", "R"}) {
    // B2 joins B1's word although Q lies between them. ROM addresses keep the same offset from
    // 0xF0000 that RAM addresses have from 0x2000.
    EXPECT_EQ(Find(d, name).ramAddress, 0x2002u) << name;
    EXPECT_EQ(Find(d, name).romAddress, 0xF0002u) << name;
  }
  EXPECT_EQ(Find(d, "B2").ramBit, 1);
  // B1 holds bit 0 and B2 bit 1, so R's field starts at bit 2. Three bits hold R5's value of 5.
  EXPECT_EQ(Find(d, "R").ramBit, 2);
  EXPECT_EQ(Find(d, "R").bitWidth, 3);
  // Q comes right after the shared word: 0x2002 + 2 = 0x2004.
  EXPECT_EQ(Find(d, "Q").ramAddress, 0x2004u);
  // Q's 48 bits take six bytes, so S starts at 0x2004 + 6 = 0x200A.
  EXPECT_EQ(Find(d, "S").ramAddress, 0x200Au);
  const Param& live = Find(d, "L");
  // A live address is kept as given, outside the parameter RAM region, and such a parameter gets
  // no ROM copy.
  EXPECT_EQ(live.ramAddress, 0x0104u);
  EXPECT_FALSE(live.hasRom);
  const Param& cap = Find(d, "C");
  // C has only a ROM address. In RAM terms S ends at 0x200F, so C's offset from the region start
  // is 0x10.
  EXPECT_FALSE(cap.hasRam);
  EXPECT_EQ(cap.romAddress, 0xF0010u);  // after S's five bytes rounded up to six
  EXPECT_EQ(cap.addrUsage, 0x000C);
}

TEST(PartreeGen, LaterSubVersionKeepsEveryUpidAndAddress) {
  const std::string text =
      "module A type=T version=1 sub=2 later=3 upid_base=0x1000\n"
      "flags PreLoad=1 SavePar=2 EditPar=4 OsciVar=8\n"
      "unit 1 NoUnit si=:1:0 metric=:1:0 imperial=:1:0\n"
      "UInt16 P \"P\"\n"
      "UInt16 New \"New\" since=3\n"
      "UInt16 Q \"Q\"\n";
  DriveSource d;
  d.paramRam = {0x2000, 0x5FFF, true};
  d.paramRom = {0xF0000, 0xF7FFF, true};
  d.modules.push_back(SourceReader().ReadModuleText(text, "a.pt"));
  BuildDrive(d);
  // Q keeps UPID 0x1001 and address 0x2002, as if New were absent. New, though written before Q,
  // is numbered after it (0x1002).
  EXPECT_EQ(Find(d, "Q").upid, 0x1001);
  EXPECT_EQ(Find(d, "Q").ramAddress, 0x2002u);
  EXPECT_EQ(Find(d, "New").upid, 0x1002);
  // ParamsFor picks the parameters present in a sub-version: P and Q for 2, all three for 3.
  // FullName joins module, type, version and sub-version, here A, T, 1 and 3.
  EXPECT_EQ(ParamsFor(d.modules[0], 2).size(), 2u);
  EXPECT_EQ(ParamsFor(d.modules[0], 3).size(), 3u);
  EXPECT_EQ(d.modules[0].FullName(3), "A_T_V1S3");
}

TEST(PartreeGen, RepeatExpandsAndScales) {
  const std::string text = std::string(kHeader) +
                           "repeat i=1..3\n"
                           "ClassDir D{i} \"Dir {i}\"\n"
                           "repeat k=1..2 noscale\n"
                           "  UInt16 P{i}x{k} \"P\"\n"
                           "end\n"
                           "end\n";
  // At scale 1 the outer repeat gives 3 directories, each with 2 values: 3 + 3 * 2 = 9 records.
  EXPECT_EQ(SourceReader(1).ReadModuleText(text, "a.pt").params.size(), 9u);
  const Module scaled = SourceReader(4).ReadModuleText(text, "a.pt");
  ASSERT_EQ(scaled.params.size(), 36u);
  EXPECT_EQ(scaled.params.back().name, "P12x2");
  EXPECT_EQ(scaled.params.back().where.line, 8);
}

// ParseInteger takes the full signed 64-bit range and hex. It refuses 2^63, a bare 0x and trailing
// letters. The Object helpers write object-text tokens, each ending in a blank: a quote and an @
// are both escaped with @, and reals keep a decimal point and a two-digit exponent.
TEST(PartreeGen, NumbersAndObjectTextTokens) {
  EXPECT_EQ(ParseInteger("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ParseInteger("0xFFFFFFFFFFFF"), 0xFFFFFFFFFFFFll);
  EXPECT_FALSE(ParseInteger("9223372036854775808"));
  EXPECT_FALSE(ParseInteger("0x"));
  EXPECT_FALSE(ParseInteger("12a"));
  EXPECT_EQ(ObjectString("it's @ home"), "'it@'s @@ home' ");
  EXPECT_EQ(ObjectReal(1.0), "1.0 ");
  EXPECT_EQ(ObjectReal(-273.15), "-273.15 ");
  EXPECT_EQ(ObjectReal(3.937007874e-6), "3.937007874e-06 ");
}

}  // namespace
