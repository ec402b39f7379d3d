// The parameter kinds built from description records: their text forms in
// every display mode, the range checks with their messages, booleans and
// the children of choice directories, strings, wire payloads and the
// registry of type names.
#include <gtest/gtest.h>

#include <locale>

#include "params/BoolParameters.h"
#include "params/DirParameters.h"
#include "params/IntParameters.h"
#include "tests/params/ParamTestKit.h"

namespace {

using paramtest::Answer;
using paramtest::ErrorOf;
using paramtest::FakeHost;

// The text and unit are joined by one space, or the text stands alone when the unit is empty,
// giving expected strings such as "1.5 A".
std::string Text(const TParameter& p, TUnitSystem system = usSI) {
  std::string text, unit;
  p.GetText(text, unit, system);
  return unit.empty() ? text : text + " " + unit;
}

TEST(ParameterRegistry, RefusesDuplicatesAndNamesMissingTypes) {
  TParameterManager manager;
  manager.RegisterStandardClasses();
  // The second registration throws on its first duplicate, the UInt16 class.
  EXPECT_EQ(ErrorOf([&] { manager.RegisterStandardClasses(); }),
            "TParameterManager.RegisterParameterClass: parameter class with name UInt16 already registered");
  EXPECT_EQ(ErrorOf([&] { manager.GetParameterClass("UInt17"); }),
            "TParameterManager.GetParameterClass: parameter class with name UInt17 doesn't exist");
  EXPECT_EQ(manager.GetParameterClass("radiodirbit").ClassName, "TRadioDirBitParameter");  // case-insensitive
  EXPECT_EQ(manager.GetClassName("TCapDirParameter"), "CapDir");
  // An unknown class name yields an empty string, not an exception.
  EXPECT_EQ(manager.GetClassName("TNoSuchParameter"), "");
}

TEST(ParameterRegistry, ConfigureTakesWidthsInOrderAndIgnoresExtraColumns) {
  TParameterManager manager;
  auto config = paramtest::Dict(
      "[D /DisplayInfo [D /ShowDetails #1 /WidthsArray [A [D /Width 10 ] [D /Width 11 ] [D /Width 12 ] [D /Width 13 ] "
      "[D /Width 14 ] [D /Width 15 ] [D /Width 16 ] [D /Width 17 ] ] ] ]");
  manager.Configure(*config);
  EXPECT_TRUE(manager.ShowDetails);
  // Eight widths are given but only seven slots exist, so 10 to 16 are taken in order and 17 is
  // dropped.
  EXPECT_EQ(manager.ColumnWidths, (std::array<int, 7>{10, 11, 12, 13, 14, 15, 16}));
}

struct TextCase {
  const char* type;
  const char* mode;
  int64_t value;
  const char* text;
};

// HEX pads to the type's width, 4 digits for 16 bits and 12 for 48. Negatives show their
// two's-complement pattern, so -2 in 48 bits is $FFFFFFFFFFFE, and BIN gives one digit per bit.
TEST(IntegerParameter, ShowsEveryDisplayModeInItsWidth) {
  const TextCase cases[] = {
      {"UInt16", "HEX", 0x1A, "$001A"},
      {"UInt32", "HEX", 0x1A, "$0000001A"},
      {"SInt16", "HEX", -1, "$FFFF"},
      {"SInt48", "HEX", -2, "$FFFFFFFFFFFE"},
      {"UInt48", "HEX", 0xFFFFFFFFFFFF, "$FFFFFFFFFFFF"},
      {"SInt16", "BIN", -1, "1111111111111111"},
      {"UInt16", "BIN", 5, "0000000000000101"},
      {"SInt32", "DEC", -2147483648LL, "-2147483648"},
      {"UInt48", "DEC", 281474976710655LL, "281474976710655"},
      {"SInt16", "", -12, "-12"},  // no unit: scaled shows the raw value
  };
  for (const TextCase& c : cases) {
    FakeHost host;
    // UUID 99 names no unit on this host, so the empty mode falls back to the raw value.
    auto p = host.Make(c.type, "P", std::string("/DisplayMode '") + c.mode + "' /UUID 99");
    Answer(*p, c.value);
    EXPECT_EQ(Text(*p), c.text) << c.type << " " << c.mode;
  }
}

TEST(IntegerParameter, ScaledTextsGoThroughTheUnitAndRoundHalvesToEven) {
  FakeHost host;
  host.units.emplace(7, TDeviceUnit(7, "Current", {"mA", 0, 1}, {"A", 0, 0.001}, {"A", 0, 0.001}));
  host.units.emplace(8, TDeviceUnit(8, "Counts", {"", 0, 1}, {"", 0, 1}, {"cnt", 0, 1}));
  auto current = host.Make("SInt32", "I", "/UUID 7 /MinValue -100000 /MaxValue 100000");
  Answer(*current, 1500);
  // 1500 raw times 0.001 gives 1.5 A. At 181 the SI text -2.25 goes back as -2.25 / 0.001 = -2250
  // raw.
  EXPECT_EQ(Text(*current, usMetric), "1.5 A");
  EXPECT_EQ(Text(*current, usEnglish), "1500");  // raw, no unit
  current->SetText("-2.25", usSI);
  EXPECT_EQ(current->DriveValue()->New, -2250);

  auto counts = host.Make("SInt32", "C", "/UUID 8 /MinValue -100 /MaxValue 100");
  // Unit 8 scales by 1, so text maps straight to raw. Halves round to the even neighbour: 2.5 to
  // 2, 3.5 to 4, -2.5 to -2, 0.5 to 0.
  const std::pair<const char*, int64_t> halves[] = {{"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"0.5", 0}};
  for (const auto& [text, raw] : halves) {
    counts->SetText(text, usSI);
    EXPECT_EQ(counts->DriveValue()->New, raw) << text;
  }
}

TEST(IntegerParameter, ConversionsIgnoreTheProcessLocale) {
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // A global locale with a comma decimal point is installed. Every result is captured before the
  // saved locale is restored at 203, so the checks run under the normal locale.
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Comma));
  FakeHost host;
  host.units.emplace(7, TDeviceUnit(7, "Current", {"mA", 0, 1}, {"A", 0, 0.001}, {"A", 0, 0.001}));
  auto p = host.Make("UInt16", "I", "/UUID 7 /MaxValue 65535");
  Answer(*p, 1500);
  const std::string shown = Text(*p, usSI);
  p->SetText("0.25", usSI);
  // "1,5" is refused even though the process locale uses a comma, showing conversion accepts only
  // '.'.
  const std::string refused = ErrorOf([&] { p->SetText("1,5", usSI); });
  std::locale::global(saved);
  EXPECT_EQ(shown, "1.5 A");
  EXPECT_EQ(p->DriveValue()->New, 250);
  EXPECT_EQ(refused, "'1,5' is not a valid floating point value");
}

struct ParseCase {
  const char* type;
  const char* mode;
  const char* text;
  const char* error;  // nullptr: accepted as value
  int64_t value;
};

TEST(IntegerParameter, ParsesOrRefusesWithTheDefinedMessages) {
  // A "$" prefix parses as hex even in DEC mode. "$FFFF" for SInt16 is the 16-bit pattern of -1,
  // while "$10000" needs a 17th bit. The empty mode parses as floating point, so inf and nan are
  // refused and 1e400 falls out of range.
  const ParseCase cases[] = {
      {"UInt16", "DEC", "70000", "Value out of range of UInt16 type!", 0},
      {"UInt16", "DEC", "-1", "Value out of range of UInt16 type!", 0},
      {"SInt16", "DEC", "-32768", nullptr, -32768},
      {"SInt16", "DEC", "32768", "Value out of range of SInt16 type!", 0},
      {"UInt32", "DEC", "99999999999999999999999", "Value out of range of UInt32 type!", 0},
      {"UInt48", "DEC", "281474976710656", "Value out of range of UInt48 type!", 0},
      {"SInt48", "DEC", "-140737488355328", nullptr, -140737488355328LL},
      {"UInt16", "DEC", "$1a", nullptr, 0x1A},
      {"SInt16", "HEX", "$FFFF", nullptr, -1},  // the text HEX shows reads back
      {"SInt16", "HEX", "$10000", "Value out of range of SInt16 type!", 0},
      {"SInt48", "HEX", "$800000000000", nullptr, -140737488355328LL},
      {"UInt16", "HEX", "$", "'$' is not a valid integer value", 0},
      {"UInt16", "DEC", "--5", "'--5' is not a valid integer value", 0},
      {"UInt16", "DEC", "1,5", "'1,5' is not a valid integer value", 0},
      {"UInt16", "DEC", "", "'' is not a valid integer value", 0},
      {"SInt16", "BIN", "1111111111111111", nullptr, -1},
      {"UInt16", "BIN", "1x1", nullptr, 5},  // other characters count as 0
      {"UInt16", "BIN", "11111111111111111", "Value out of range of UInt16 type!", 0},
      {"UInt16", "", "inf", "'inf' is not a valid floating point value", 0},
      {"UInt16", "", "nan", "'nan' is not a valid floating point value", 0},
      {"UInt16", "", "1e400", "Value out of range of UInt16 type!", 0},
      {"SInt32", "", "1e300", "Value out of range of SInt32 type!", 0},
      {"UInt16", "", "65535", nullptr, 65535},
  };
  for (const ParseCase& c : cases) {
    FakeHost host;
    auto p = host.Make(c.type, "P",
                       std::string("/DisplayMode '") + c.mode +
                           "' /MinValue -140737488355328 /MaxValue 281474976710655 /UUID 99");
    // 4242 is preset so that a refused text can be seen to leave New untouched.
    p->DriveValue()->New = 4242;
    const std::string error = ErrorOf([&] { p->SetText(c.text, usSI); });
    if (c.error == nullptr) {
      EXPECT_EQ(error, "<no error>") << c.type << " '" << c.text << "'";
      EXPECT_EQ(p->DriveValue()->New, c.value) << c.type << " '" << c.text << "'";
    } else {
      EXPECT_EQ(error, c.error) << c.type << " '" << c.text << "'";
      EXPECT_EQ(p->DriveValue()->New, 4242) << "a refused text leaves the new value";
    }
  }
}

TEST(IntegerParameter, LimitsRaiseTheirOwnExceptionsWithTheLimitText) {
  FakeHost host;
  // In BIN, 101 is 5, below the minimum 10, and 10101 is 21, above the maximum 20. The message
  // shows the limit in the display mode followed by a space and the unit, so with no unit it ends
  // in a space.
  auto p = host.Make("UInt16", "P", "/DisplayMode 'BIN' /MinValue 10 /MaxValue 20");
  auto& ints = dynamic_cast<TGenericIntParameter&>(*p);
  p->DriveValue()->New = 15;
  EXPECT_THROW(p->SetText("101", usSI), EParameterMinValueError);
  EXPECT_EQ(ErrorOf([&] { p->SetText("101", usSI); }), "Value is too small. The minimum is 0000000000001010 ");
  EXPECT_THROW(p->SetText("10101", usSI), EParameterMaxValueError);
  EXPECT_EQ(p->DriveValue()->New, 15);
  std::string text, unit;
  ints.GetMinText(text, unit, usSI);
  EXPECT_EQ(text, "0000000000001010");

  // The 48-bit kinds give their limits scaled, with limits above 32 bits.
  host.units.emplace(5, TDeviceUnit(5, "Hours", {"h", 0, 1}, {"h", 0, 1}, {"h", 0, 1}));
  // 10000000000 is 0x2540BE400, above 32 bits. "$2540BE401" is one more, so it is refused, and the
  // maximum is shown in decimal with its unit even in HEX mode.
  auto hours = host.Make("UInt48", "H", "/DisplayMode 'HEX' /UUID 5 /MaxValue 10000000000");
  dynamic_cast<TGenericIntParameter&>(*hours).GetMaxText(text, unit, usSI);
  EXPECT_EQ(text + " " + unit, "10000000000 h");
  EXPECT_EQ(ErrorOf([&] { hours->SetText("$2540BE401", usSI); }), "Value is too big. The maximum is 10000000000 h");
}

TEST(IntegerParameter, ValuesNeedAReadFirstAndCommitMarksChanges) {
  FakeHost host;
  auto p = host.Make("UInt16", "P", "/MaxValue 100 /DefValue 7");
  // Before any commit, both GetValue and GetText throw "Parameter not valid".
  EXPECT_EQ(ErrorOf([&] { p->GetValue(); }), "Parameter not valid");
  EXPECT_EQ(ErrorOf([&] { Text(*p); }), "Parameter not valid");
  // SetDefault puts DefValue 7 into New. The first Commit marks the parameter valid and changed,
  // and a second Commit with the same 7 clears kChanged.
  p->SetDefault(usSI);
  p->Commit();
  EXPECT_TRUE(p->Has(paramflags::kValid) && p->Has(paramflags::kChanged));
  EXPECT_EQ(p->GetValue(), 7);
  p->Commit();
  EXPECT_FALSE(p->Has(paramflags::kChanged)) << "the same value again is no change";
}

TEST(BooleanParameter, AcceptsTheWordsInAnyCaseAndNamesWhatItRefuses) {
  FakeHost host;
  auto b = host.Make("Bool16", "B");
  const std::pair<const char*, int64_t> words[] = {{"on", 1}, {"OFF", 0}, {"True", 1}, {"false", 0}, {"1", 1}, {"0", 0}};
  for (const auto& [word, raw] : words) {
    b->SetText(word, usSI);
    EXPECT_EQ(b->DriveValue()->New, raw) << word;
  }
  EXPECT_EQ(ErrorOf([&] { b->SetText("yes", usSI); }), "invalid boolean parameter yes");
  // 0x8000 is non-zero, so it shows as "On" even though the low bit is clear.
  Answer(*b, 0x8000);  // any non-zero word reads as true
  EXPECT_EQ(Text(*b), "On");
}

TEST(ChoiceDirectory, ChildrenReadAndSetTheirParentsWord) {
  FakeHost host;
  auto radio = host.Make("RadioDir16", "R");
  std::vector<std::unique_ptr<TParameter>> children;
  for (int v : {1, 3, 5}) {
    children.push_back(host.Make("RadioChild", "R" + std::to_string(v), "/ChildValue " + std::to_string(v)));
    // The children carry ChildValue 1, 3 and 5, and a child is valid only once its parent is.
    radio->AddChild(*children.back());
  }
  EXPECT_FALSE(children[0]->IsValid()) << "a child is valid when its parent is";
  Answer(*radio, 3);
  EXPECT_EQ(Text(*radio), "3");
  EXPECT_FALSE(children[0]->GetBool());
  EXPECT_TRUE(children[1]->GetBool());
  // Setting a radio child true writes its ChildValue 5 into the parent's New.
  children[2]->SetBool(true);
  EXPECT_EQ(radio->DriveValue()->New, 5);
  children[0]->SetBool(false);
  EXPECT_EQ(radio->DriveValue()->New, 5) << "setting a radio child false does nothing";
  // A child's request reaches the host under its parent's name, so only "update R" is logged.
  children[1]->RequestUpdate(nullptr);
  EXPECT_EQ(host.requests, (std::vector<std::string>{"update R"}));

  auto check = host.Make("CheckDir16", "C");
  std::vector<std::unique_ptr<TParameter>> bits;
  for (int v : {1, 2, 4}) {
    bits.push_back(host.Make("CheckChild", "C" + std::to_string(v), "/ChildValue " + std::to_string(v)));
    check->AddChild(*bits.back());
  }
  // 5 is 1|4, so C1 and C4 read true. Setting C2 true and then C1 false leaves 4|2 = 6.
  Answer(*check, 5);
  EXPECT_TRUE(bits[0]->GetBool());
  EXPECT_FALSE(bits[1]->GetBool());
  EXPECT_TRUE(bits[2]->GetBool());
  bits[1]->SetBool(true);
  bits[0]->SetBool(false);
  EXPECT_EQ(check->DriveValue()->New, 6);
}

TEST(ChoiceDirectory, EnumShowsChildCaptionsAndTakesThemBack) {
  FakeHost host;
  auto e = host.Make("EnumDir16", "E");
  auto off = host.Make("EnumChild", "E0", "/Caption 'Off' /ChildValue 0");
  auto fast = host.Make("EnumChild", "E2", "/Caption 'Fast' /ChildValue 2");
  e->AddChild(*off);
  e->AddChild(*fast);
  Answer(*e, 2);
  // The caption of the child whose ChildValue matches is shown. At 351, 7 matches no child and
  // shows as the number.
  EXPECT_EQ(Text(*e), "Fast");
  Answer(*e, 7);
  EXPECT_EQ(Text(*e), "7");
  // Captions are matched ignoring case. A number that matches no child, such as 9, is taken as is.
  e->SetText("off", usSI);
  EXPECT_EQ(e->DriveValue()->New, 0);
  e->SetText("Fast", usSI);
  EXPECT_EQ(e->DriveValue()->New, 2);
  e->SetText("9", usSI);
  EXPECT_EQ(e->DriveValue()->New, 9);
}

TEST(VisibilityDrivers, ADrivingChildFixesItsParent) {
  FakeHost host;
  auto d = paramtest::Dict("[D /VisibilityFlags [A [D /Type 'B' /Name 'Linear' ] ] ]");
  // The loaded flag 'Linear' lets a child name it in SetVFlag. An unknown name at 370 makes Make
  // throw.
  host.flags.Load(*d);
  auto radio = host.Make("RadioDir16", "R");
  auto child = host.Make("RadioChild", "R1", "/ChildValue 1 /SetVFlag [A 'Linear' ]");
  radio->AddChild(*child);
  // Preparing visibility on a child that sets a flag marks its parent both fixed and a visibility
  // driver.
  child->PrepareVisibility(true);
  EXPECT_TRUE(radio->Has(paramflags::kFixed) && radio->Has(paramflags::kDrivesVisibility));
  EXPECT_EQ(ErrorOf([&] { host.Make("Bool16", "B", "/SetVFlag [A 'Missing' ]"); }),
            "visibility flag with name 'Missing' not found");
  auto preload = host.Make("UInt16", "Pre", "/AppFlags 1");
  EXPECT_TRUE(preload->Has(paramflags::kFixed));
}

TEST(StringParameter, KeepsTextsWithinMaxSize) {
  FakeHost host;
  auto s = host.Make("String", "S", "/MaxSize 8 /DefValue 'Axis'");
  // Nine characters exceed MaxSize 8, so the text is refused with the limit in the message.
  EXPECT_EQ(ErrorOf([&] { s->SetText("123456789", usSI); }), "Text is too long. The maximum is 8 characters");
  s->SetDefault(usSI);
  s->Commit();
  EXPECT_EQ(Text(*s), "Axis");
  TDriveValue& v = *s->DriveValue();
  // The length argument keeps the embedded NUL and the bytes after it. GetString stops at the NUL
  // and returns "Drive".
  ASSERT_TRUE(v.TakeAnswer(std::string("Drive\0junk", 10)));
  s->Commit();
  EXPECT_EQ(s->GetString(), "Drive");
}

TEST(DriveValue, PayloadsFollowTheAddressUsage) {
  using namespace std::string_literals;
  // Each payload is one leading byte, the UPID in little-endian order (34 12) and, for writes, the
  // six value bytes of -2. An empty expected string means that usage yields no such request.
  const std::string upid = "\x34\x12"s;
  const std::string value = "\xFE\xFF\xFF\xFF\xFF\xFF"s;  // -2 in 48 bits
  const struct {
    int usage;
    std::string read, write;
  } cases[] = {
      {0x000A, "", "\x02"s + upid + value}, {0x0008, "", "\x00"s + upid + value},
      {0x0002, "", "\x01"s + upid + value}, {0x0001, "\x01"s + upid, ""},
      {0x0004, "\x00"s + upid, ""},          {0x010B, "\x01"s + upid, "\x02"s + upid + value},
  };
  for (const auto& c : cases) {
    TDriveValue v(6, true);
    v.UPID = 0x1234;
    v.New = -2;
    EXPECT_EQ(v.ReadPayload(static_cast<uint16_t>(c.usage)), c.read) << c.usage;
    EXPECT_EQ(v.WritePayload(static_cast<uint16_t>(c.usage)), c.write) << c.usage;
  }
  TDriveValue s(2, true);
  // Two 0xFF bytes read back as -1. The one-byte answer at 411 is refused with false.
  ASSERT_TRUE(s.TakeAnswer("\xFF\xFF"));
  EXPECT_EQ(s.New, -1);
  EXPECT_FALSE(s.TakeAnswer("\x01")) << "a short answer is no value";
}

}  // namespace
