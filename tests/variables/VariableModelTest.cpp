// The variable classes without a drive: their display and input
// conversions in every mode, the drive's float, the address text, the
// section's naming rule, saved records and the property entries.
#include <gtest/gtest.h>

#include <cmath>

#include "script/ObjectText.h"
#include "script/SLDictionary.h"
#include "tests/ErrorOf.h"
#include "units/DeviceUnit.h"
#include "variables/Bool16VarItem.h"
#include "variables/DirItem.h"
#include "variables/DriveFloat.h"
#include "variables/IntVarItems.h"
#include "variables/PropertyList.h"
#include "variables/StringVarItem.h"
#include "variables/VariableManager.h"

namespace {

using testkit::ErrorOf;

// Counts the lock and the changes; one unit in the SI system.
class FakeOwner : public IVariableOwner {
 public:
  const char* ClassName() const override { return "FakeOwner"; }
  void BeginUpdate() override {
    // Throws before depth moves, so a busy owner leaves the count untouched; the "busy" text is
    // what SetData is expected to report in RequestsAreRefusedWhileATransferRuns.
    if (busy) throw std::runtime_error("busy");
    ++depth;
  }
  // BeginUpdate and EndOfUpdate must pair; NamesFollowTheSectionsRule checks that depth is back at
  // 0 after every change.
  void EndOfUpdate() override { --depth; }
  bool Busy() const override { return busy; }
  // Change kinds are OR-ed together, so changes holds every kind noted since construction, not
  // just the last one.
  void NoteChange(uint8_t change) override { changes |= change; }
  // Set when a variable's read request is noted; nothing clears it again.
  void NoteRequest() override { requested = true; }
  // Only UUID 7 resolves; any other reference, such as 8 in the scaled test, finds nothing, and
  // the variable falls back to its own Scale.
  const TDeviceUnit* FindUnit(int64_t uuid) const override { return uuid == unit.UUID() ? &unit : nullptr; }
  TUnitSystem UnitSystem() const override { return usSI; }
  // Messages are collected instead of thrown; the vector is mutable because the interface method
  // is const.
  void ReportError(const std::string& text) const override { errors.push_back(text); }

  int depth = 0;
  bool busy = false;
  bool requested = false;
  uint8_t changes = 0;
  mutable std::vector<std::string> errors;
  // The unit that UnitRef 7 reaches in the scaled test; with UnitSystem reporting SI, the rev/s
  // triple drives the conversion there (raw 10 gives 10 × 0.5 + 1 = 6).
  TDeviceUnit unit{7, "Speed", {"rev/min", 0, 60}, {"rev/min", 0, 60}, {"rev/s", 1, 0.5}};
};

class Variables : public ::testing::Test {
 protected:
  // Registers the classes before any test runs, so CreateVar can find every type name.
  Variables() { classes.RegisterStandardClasses(); }
  // Creates an unnamed user variable and lets dir pick the name (UserVar, UserVar2, ...); a mode
  // is set through the integer base, and the reference dynamic_cast throws std::bad_cast for a
  // class that is not one.
  TVarItem& Make(const std::string& type, const std::string& mode = "") {
    TVarItem& var = dir.CreateVar("", type, true);
    if (!mode.empty()) dynamic_cast<TIntVarItem&>(var).SetDisplayMode(mode);
    return var;
  }
  // Two upper-case hex digits per byte in stored order, to match the byte columns of the tables;
  // the cast to uint8_t stops a high byte from widening to a negative int, and digits holds two
  // characters plus the terminator.
  static std::string Hex(const std::string& bytes) {
    std::string text;
    char digits[3];
    for (const char c : bytes) {
      std::snprintf(digits, sizeof digits, "%02X", static_cast<uint8_t>(c));
      text += digits;
    }
    return text;
  }

  FakeOwner owner;
  TVariableManager classes;
  // Declared after owner and classes because members are built in declaration order and dir takes
  // both by reference.
  TDirItem dir{owner, classes, "Test"};
};

TEST_F(Variables, TheManagerKnowsNineClassesByTypeNameAndCode) {
  // Columns are type name, type code, data size in bytes and property title; String's 8 is its
  // size before SetMaxSize changes it.
  const std::vector<std::tuple<std::string, int, size_t, std::string>> table = {
      {"UInt16", 2, 2, "UInt16 Variable"},  {"SInt16", 1, 2, "SInt16 Variable"}, {"UInt32", 4, 4, "UInt32 Variable"},
      {"SInt32", 3, 4, "SInt32 Variable"},  {"UInt48", 6, 6, "UInt48 Variable"}, {"SInt48", 5, 6, "SInt48 Variable"},
      {"Bool16", 7, 2, "Boolean Variable"}, {"String", 8, 8, "String Variable"}, {"Float32", 9, 4, "Float32 Variable"}};
  for (const auto& [name, code, size, caption] : table) {
    const TVarClass& c = classes.GetVariableClass(name);
    EXPECT_EQ(c.TypeCode, code);
    // Make runs twice per row, so each row adds two more variables to dir; only their sizes and
    // titles are checked.
    EXPECT_EQ(Make(name).DataSize(), size) << name;
    EXPECT_EQ(Make(name).Properties().Title, caption);
    EXPECT_EQ(TVariableManager::TypeCodeOf(name), code);
    EXPECT_EQ(TVariableManager::TypeNameOf(static_cast<uint8_t>(code)), name);
  }
  // Lookup by name ignores case here; an unknown name gives code 0 and an unknown code gives
  // "NotDef", where GetVariableClass throws instead.
  EXPECT_EQ(TVariableManager::TypeCodeOf("float32"), 9);
  EXPECT_EQ(TVariableManager::TypeCodeOf("Quad"), 0);
  EXPECT_EQ(TVariableManager::TypeNameOf(10), "NotDef");
  EXPECT_EQ(ErrorOf([&] { classes.GetVariableClass("Quad"); }),
            "TVariableManager.GetVariableClass: variable class with name Quad doesn't exist");
  // Class names must be unique; registering a standard name a second time is refused, and the
  // message names the class.
  EXPECT_EQ(ErrorOf([&] { classes.RegisterVariableClass({"UInt16", 2, 2, "", nullptr}); }),
            "TVariableManager.RegisterVariableClass: variable class with name UInt16 already registered");
}

// Display and input of one raw value in each mode.
TEST_F(Variables, EveryIntegerClassShowsAndTakesBackEveryMode) {
  // bytes is the memory image in hex, low byte first: "3412" is word 0x1234, shown in DEC as 4660;
  // shown is DataToDispStr's output, and entered is the text that must encode back to bytes.
  struct Case {
    std::string type, mode, bytes, shown, entered;
  };
  // Float32 words are sign | exponent << 16 | mantissa: "00C00000" is 0x0000C000, so 0xC000 /
  // 0x8000 = 1.5; "00C0FF80" is 0x80FFC000 with exponent 0xFF = −1, giving −0.75, and its DEC form
  // is that word read as signed 32 bits.
  const std::vector<Case> cases = {
      {"UInt16", "HEX", "FFFF", "$FFFF", "$FFFF"},
      {"UInt16", "DEC", "3412", "4660", "4660"},
      {"UInt16", "BIN", "0580", "1000000000000101", "1000000000000101"},
      {"SInt16", "DEC", "FFFF", "-1", "-1"},
      {"SInt16", "HEX", "FFFF", "$FFFF", "$FFFF"},  // a signed kind takes back what it shows
      {"SInt16", "BIN", "FEFF", "1111111111111110", "1111111111111110"},
      {"UInt32", "DEC", "FFFFFFFF", "4294967295", "4294967295"},
      {"SInt32", "HEX", "00000080", "$80000000", "$80000000"},
      {"UInt48", "DEC", "FFFFFFFFFFFF", "281474976710655", "281474976710655"},
      {"SInt48", "DEC", "000000000080", "-140737488355328", "-140737488355328"},
      {"SInt48", "HEX", "FEFFFFFFFFFF", "$FFFFFFFFFFFE", "$FFFFFFFFFFFE"},
      {"UInt16", "SCALED", "0A00", "10.00", "10"},
      {"Float32", "HEX", "00C00000", "$0000C000", "$0000C000"},
      {"Float32", "DEC", "00C0FF80", "-2130722816", "-2130722816"},
      {"Float32", "SCALED", "00C00000", "1.5", "1.5"},
      {"Float32", "SCALED", "00C0FF80", "-0.75", "-0.75"},
      {"Float32", "SCALED", "00000000", "0.0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.mode + " " + c.bytes);
    TVarItem& var = Make(c.type, c.mode);
    std::string bytes;
    // Turns each pair of hex digits into one byte, keeping the table's order.
    for (size_t i = 0; i < c.bytes.size(); i += 2)
      bytes += static_cast<char>(std::stoi(c.bytes.substr(i, 2), nullptr, 16));
    EXPECT_EQ(var.DataToDispStr(bytes), c.shown);
    // The round trip starts from entered, which can differ from shown, as with SCALED "10.00"
    // against "10".
    EXPECT_EQ(Hex(var.DispStrToData(c.entered)), c.bytes);
  }
}

TEST_F(Variables, InputOutsideTheKindIsRefusedWithItsMessage) {
  struct Case {
    std::string type, mode, entered, error;
  };
  // Limits follow the class: Float32 DEC accepts −2147483648 to 4294967295, the signed and
  // unsigned 32-bit ranges together, and Float32 SCALED refuses magnitudes from 2^128 (about
  // 3.4e38) up and nonzero ones below 2^−128 (about 2.9e−39); digits past 64 bits or a double
  // overflow such as 1e400 still count as too big rather than invalid.
  const std::vector<Case> cases = {
      {"UInt16", "DEC", "70000", "TUInt16VarItem.DefaultDispStrToInt: value too big"},
      {"UInt16", "DEC", "-1", "TUInt16VarItem.DefaultDispStrToInt: value too small"},
      {"UInt16", "HEX", "$10000", "Data length to big for this data type"},
      {"UInt16", "BIN", "11111111111111111", "Data length to big for this data type"},
      {"SInt16", "DEC", "32768", "TSInt16VarItem.DefaultDispStrToInt: value too big"},
      {"SInt16", "DEC", "99999999999999999999999", "TSInt16VarItem.DefaultDispStrToInt: value too big"},
      {"UInt48", "DEC", "281474976710656", "TUInt48VarItem.DefaultDispStrToInt: value too big"},
      {"SInt32", "SCALED", "2147483648", "TSInt32VarItem.DefaultDispStrToInt: value too big"},
      {"SInt32", "SCALED", "1e400", "TSInt32VarItem.DefaultDispStrToInt: value too big"},
      {"UInt16", "DEC", "12a", "'12a' is not a valid integer value"},
      {"UInt16", "SCALED", "1,5", "'1,5' is not a valid floating point value"},
      {"Float32", "SCALED", "inf", "'inf' is not a valid floating point value"},
      {"Float32", "SCALED", "1e39", "TFloat32VarItem.DefaultDispStrToInt: value too big"},
      {"Float32", "SCALED", "-1e39", "TFloat32VarItem.DefaultDispStrToInt: value too big"},
      {"Float32", "SCALED", "1e-39", "TFloat32VarItem.DefaultDispStrToInt: value too small"},
      {"Float32", "DEC", "4294967296", "TFloat32VarItem.DefaultDispStrToInt: value too big"},
      {"Float32", "DEC", "-2147483649", "TFloat32VarItem.DefaultDispStrToInt: value too small"},
  };
  for (const Case& c : cases) {
    TVarItem& var = Make(c.type, c.mode);
    EXPECT_EQ(ErrorOf([&] { var.DispStrToData(c.entered); }), c.error) << c.type << " " << c.mode << " " << c.entered;
  }
  // Mode names are checked when the mode is set, and OCT is refused.
  EXPECT_EQ(ErrorOf([&] { dynamic_cast<TIntVarItem&>(Make("UInt16")).SetDisplayMode("OCT"); }),
            "invalid display mode 'OCT'");
}

TEST_F(Variables, ScaledValuesUseTheVariablesOwnScaleOrItsUnit) {
  TVarItem& own = Make("SInt16", "SCALED");
  own.Scale = 0.5;
  own.Offset = -10;
  own.UnitStr = "mm";
  // Input gives raw = (value − Offset) / Scale = (−20.25 + 10) / 0.5 = −20.5, stored as −20, which
  // is 0xFFEC, bytes ECFF; display is raw × Scale + Offset = −20 × 0.5 − 10, with two decimals and
  // the unit.
  EXPECT_EQ(own.DataToDispStr(own.DispStrToData("-20.25")), "-20.00 mm");  // raw -20.5 → -20 (halves to even)
  EXPECT_EQ(Hex(own.DispStrToData("-20.25")), "ECFF");
  // With Scale 0, input throws; only the fact of an error is checked, not its text.
  own.Scale = 0;
  EXPECT_NE(ErrorOf([&] { own.DispStrToData("1"); }), "<no error>");

  TVarItem& unit = Make("SInt16", "SCALED");
  unit.UnitRef = 7;  // SI: raw × 0.5 + 1 rev/s, whatever the own fields say
  // Ignored while the unit is found; it is set so the end of the test can show it returns once the
  // unit is gone.
  unit.Scale = 100;
  EXPECT_EQ(unit.EffectiveUnit(), "rev/s");
  EXPECT_EQ(unit.DataToDispStr(std::string("\x0A\x00", 2)), "6.00 rev/s");
  // Input reverses the unit's conversion: (6 − 1) / 0.5 = 10, bytes 0A00.
  EXPECT_EQ(Hex(unit.DispStrToData("6")), "0A00");
  unit.UnitRef = 8;  // a unit the device no longer has: the own fields
  EXPECT_EQ(unit.EffectiveScale(), 100);
}

TEST_F(Variables, BooleansAndStrings) {
  TVarItem& flag = Make("Bool16");
  // The digits before the colon are the high word and the hex digit after the dot is the bit, so
  // 0001:2345.A gives address 0x12345 and bit 10.
  flag.SetAddressText("0001:2345.A");
  EXPECT_EQ(flag.Address(), 0x12345u);
  EXPECT_EQ(flag.Bit(), 10);
  EXPECT_EQ(flag.AddressText(), "0001:2345.A");
  // Bit 10 alone is word 0x0400, which is "0004" low byte first; the accepted words are matched
  // without regard to case.
  for (const char* yes : {"TRUE", "true", "1", "On"}) EXPECT_EQ(Hex(flag.DispStrToData(yes)), "0004") << yes;
  for (const char* no : {"FALSE", "0", "off"}) EXPECT_EQ(Hex(flag.DispStrToData(no)), "0000") << no;
  EXPECT_EQ(ErrorOf([&] { flag.DispStrToData("maybe"); }), "invalid boolean 'maybe'");
  EXPECT_EQ(flag.DataToDispStr(std::string("\x00\x04", 2)), "TRUE");
  // Only bit 10 counts: 0xFBFF has every other bit set and still reads FALSE.
  EXPECT_EQ(flag.DataToDispStr(std::string("\xFF\xFB", 2)), "FALSE");
  // Bit 0x1F is 31, past the 16 bits of a Bool16.
  EXPECT_EQ(ErrorOf([&] { flag.SetAddressText("2345.1F"); }), "'2345.1F': bit number out of range");
  EXPECT_EQ(flag.AddressText(), "0001:2345.A") << "a refused text changes nothing";

  auto& text = dynamic_cast<TStringVarItem&>(Make("String"));
  // Input is padded with NUL bytes up to DataSize or cut at it; display stops at the first NUL.
  EXPECT_EQ(text.DispStrToData("abc"), std::string("abc\0\0\0\0\0", 8));
  EXPECT_EQ(text.DispStrToData("0123456789"), "01234567");
  EXPECT_EQ(text.DataToDispStr(std::string("ab\0cd\0\0\0", 8)), "ab");
  // MaxSize sets DataSize directly; 0 is refused, and the message gives the range 1 to 255.
  text.SetMaxSize(12);
  EXPECT_EQ(text.DataSize(), 12u);
  EXPECT_EQ(ErrorOf([&] { text.SetMaxSize(0); }), "MaxSize must lie between 1 and 255");
}

TEST_F(Variables, AddressTextsAndTheirErrors) {
  TVarItem& var = Make("UInt32");
  // A fresh variable reads as four hex digits; the colon form appears once the high word is
  // nonzero.
  EXPECT_EQ(var.AddressText(), "0000");
  var.SetAddressText("1000");
  EXPECT_EQ(var.AddressText(), "1000");
  var.SetAddressText("0012:ABCD");
  EXPECT_EQ(var.Address(), 0x12ABCDu);
  EXPECT_EQ(var.AddressText(), "0012:ABCD");
  // Empty text, a non-hex digit, nine digits without a colon and a bare colon are each refused
  // with the same message form.
  for (const char* bad : {"", "12G4", "123456789", ":"})
    EXPECT_EQ(ErrorOf([&] { var.SetAddressText(bad); }), std::string("'") + bad + "' is not a valid address");
}

TEST_F(Variables, TheDriveFloatRoundTripsEveryNormalizedWordAndNeverRoundsUp) {
  // Each word decodes to a value that encodes back to the same word.
  uint64_t checked = 0;
  for (uint32_t sign : {0u, 0x80000000u})
    for (uint32_t exponent = 0; exponent < 256; ++exponent)
      for (uint32_t mantissa = 0x8000; mantissa <= 0xFFFF; ++mantissa) {
        const uint32_t word = sign | exponent << 16 | mantissa;
        uint32_t back = 0;
        ASSERT_EQ(drivefloat::Encode(drivefloat::Decode(word), back), drivefloat::TEncodeResult::kOk) << word;
        ASSERT_EQ(back, word);
        ++checked;
      }
  EXPECT_EQ(checked, 2u * 256 * 32768);
  // Truncated: a value between two words gives the one nearer zero.
  uint32_t word = 0;
  // 1 + 32767.9/32768 lies above mantissa 0xFFFF (1 + 32767/32768) and below 2, and comes out as
  // 0xFFFF, not as the next exponent.
  ASSERT_EQ(drivefloat::Encode(1.0 + 32767.9 / 32768, word), drivefloat::TEncodeResult::kOk);
  EXPECT_EQ(word, 0x0000FFFFu);
  // Negative values are truncated toward zero too: −(1 + 0.99/32768) gives the sign bit, exponent
  // 0 and mantissa 0x8000.
  ASSERT_EQ(drivefloat::Encode(-(1.0 + 0.99 / 32768), word), drivefloat::TEncodeResult::kOk);
  EXPECT_EQ(word, 0x80008000u);
  EXPECT_EQ(drivefloat::Decode(0x00017FFF), 0.0) << "no top bit: zero";
  EXPECT_EQ(drivefloat::Encode(std::nan(""), word), drivefloat::TEncodeResult::kNotFinite);
  // 2^128 is past the largest word, exponent 127 with mantissa 0xFFFF; 2^−128 (exponent −128,
  // mantissa 0x8000) is the smallest accepted magnitude, and half of it is refused.
  EXPECT_EQ(drivefloat::Encode(std::ldexp(1.0, 128), word), drivefloat::TEncodeResult::kTooBig);
  EXPECT_EQ(drivefloat::Encode(std::ldexp(1.0, -129), word), drivefloat::TEncodeResult::kTooSmall);
  EXPECT_EQ(drivefloat::Encode(std::ldexp(1.0, -128), word), drivefloat::TEncodeResult::kOk);
}

TEST_F(Variables, NamesFollowTheSectionsRule) {
  // An empty name becomes "UserVar", and later ones are numbered from 2 upward.
  EXPECT_EQ(Make("UInt16").Name(), "UserVar");
  EXPECT_EQ(Make("UInt16").Name(), "UserVar2");
  EXPECT_EQ(Make("UInt16").Name(), "UserVar3");
  dir.CreateVar("Speed", "UInt16", true);
  EXPECT_EQ(ErrorOf([&] { dir.CreateVar("Speed", "UInt16", true); }),
            "TDirItem.CreateVar: variable with name 'Speed' already exists");
  // MarkDeleted keeps the entry until Commit, but its name no longer blocks CreateVar.
  dir.FindVar("Speed")->MarkDeleted();
  EXPECT_EQ(dir.CreateVar("Speed", "UInt16", true, 0).Name(), "Speed") << "a deleted name is free again";
  EXPECT_EQ(dir.GetVarName(1), "Speed") << "inserted after position 0";
  EXPECT_EQ(ErrorOf([&] { dir.GetVarItem(99); }), "TDirItem.GetVarItem: index out of bounds");
  EXPECT_EQ(ErrorOf([&] { dir.GetVarName(-1); }), "TDirItem.GetVarName: VarIndex out of bounds");
  EXPECT_EQ(owner.depth, 0) << "every change let go of the lock";
  // Since changes is the OR of every note, this shows that adding, changing and deleting were each
  // noted at least once.
  EXPECT_EQ(owner.changes, vcVariableAdded | vcVariableChanged | vcVariableDeleted);
  dir.Commit();
  // Three UserVar entries, the deleted Speed and the new Speed make five; Commit drops the deleted
  // one and clears kNew on the rest.
  EXPECT_EQ(dir.VarCount(), 4);
  EXPECT_FALSE(dir.GetVarItem(0).Has(varflags::kNew));
}

TEST_F(Variables, RequestsAreRefusedWhileATransferRuns) {
  TVarItem& var = Make("UInt16");
  // A read request sets the variable's flag, the section's RequestsPending and the owner's
  // requested.
  var.RequestRead();
  EXPECT_TRUE(owner.requested && dir.RequestsPending && var.Has(varflags::kReadRequested));
  owner.busy = true;
  // While the owner is busy, a write request is refused and its flag stays clear.
  EXPECT_EQ(ErrorOf([&] { var.RequestWrite(); }), "internal error");
  EXPECT_FALSE(var.Has(varflags::kWriteRequested));
  EXPECT_EQ(ErrorOf([&] { var.SetData("ab"); }), "busy") << "the lock refuses it";
  // Two bytes fit a UInt16, so SetData reaches the lock and gets BeginUpdate's "busy"; three bytes
  // fail the size check first, before the lock is tried.
  EXPECT_EQ(ErrorOf([&] { var.SetData("abc"); }), "internal error: data size error");
}

TEST_F(Variables, RecordsGiveBackTheSameVariable) {
  auto& text = dynamic_cast<TStringVarItem&>(Make("String"));
  text.SetMaxSize(12);
  text.SetAddressText("0001:1040");
  text.SetDispStr("hello");
  TVarItem& real = Make("Float32", "SCALED");
  real.SetDispStr("-0.75");
  TVarItem& flag = Make("Bool16");
  flag.SetAddressText("1002.F");
  flag.SetDispStr("TRUE");
  TVarItem& scaled = Make("SInt32", "SCALED");
  scaled.Scale = 0.25;
  scaled.Offset = 3;
  scaled.UnitStr = "mm";
  scaled.SetDispStr("7");
  for (TVarItem* var : {static_cast<TVarItem*>(&text), &real, &flag, &scaled}) {
    // Each variable goes to a record, then to text and back, the form a saved file uses.
    const std::string saved = TSLObjectText().ObjectToText(var->SaveToRecord().get());
    TSLRef<TSLObject> record(TSLObjectText().TextToObject(saved));
    // The copy starts as a fresh unnamed variable of the same class, so LoadFromRecord has to
    // restore address, size, mode, scale, unit and data.
    TVarItem& copy = dir.CreateVar("", var->TypeName(), true);
    var->SetName("Old" + var->Name());  // the copy takes the saved name
    copy.LoadFromRecord(dynamic_cast<TSLDictionary&>(*record));
    // The copy's record text must equal the original's, and both must display the same value.
    EXPECT_EQ(TSLObjectText().ObjectToText(copy.SaveToRecord().get()), saved);
    EXPECT_EQ(copy.GetDispStr(), var->GetDispStr()) << saved;
  }
  // The class is saved by its type name under /VarType.
  EXPECT_EQ(TSLObjectText().ObjectToText(flag.SaveToRecord().get()).find("/VarType 'Bool16'") != std::string::npos,
            true);
}

TEST_F(Variables, PropertyEntriesFollowTheUserFlagAndTheirKinds) {
  TVarItem& user = Make("String");
  TPropertyList& list = user.Properties();
  std::vector<std::string> names;
  // Shown names in list order; a user-defined String offers exactly these four entries.
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.At(i).Shown());
  EXPECT_EQ(names, (std::vector<std::string>{"Caption", "Address (HEX)", "Value", "MaxSize"}));
  // Editing MaxSize through its text entry resizes the variable just as SetMaxSize does.
  list.Find("MaxSize")->SetText("4");
  EXPECT_EQ(user.DataSize(), 4u);
  EXPECT_EQ(ErrorOf([&] { list.Find("MaxSize")->SetText("four"); }),
            "Property Value Error for 'MaxSize': 'four' is not a valid integer");

  // Passing false marks a generated variable, whose fixed fields become read-only entries; 0x11 is
  // also the mask that parameter-generated variables carry.
  TVarItem& generated = dir.CreateVar("Gen", "SInt16", false);
  generated.AccessMask = 0x11;
  TPropertyList& props = generated.Properties();
  for (const char* fixed : {"Caption", "Address (HEX)", "Offset", "Scale", "UnitStr", "Value"})
    EXPECT_TRUE(props.Find(fixed)->ReadOnly) << fixed;
  EXPECT_FALSE(props.Find("DisplayMode")->ReadOnly);
  EXPECT_EQ(props.Find("DisplayMode")->EditorKind, "COMBO");
  // Mode text is accepted in any case and shown in upper case.
  props.Find("DisplayMode")->SetText("dec");
  EXPECT_EQ(props.Find("DisplayMode")->GetText(), "DEC");
  // ReadOnly only marks the entry; SetText on Scale still stores the value.
  props.Find("Scale")->SetText("2.5");
  EXPECT_EQ(props.Find("Scale")->GetText(), "2.5");
  EXPECT_EQ(ErrorOf([&] { props.Find("Offset")->SetText("x"); }),
            "Property Value Error for 'Offset': 'x' is not a valid float");

  TPropertyList bare;
  // A list with no variable behind it, so entries have only the functions the test assigns.
  auto& limited = bare.Add<TStringProperty>("Label");
  limited.MaxLength = 3;
  // Only Set is assigned, so writing works within the limit but reading has no function.
  limited.Set = [](int32_t, const std::string&) {};
  EXPECT_EQ(ErrorOf([&] { limited.SetText("four"); }),
            "Property Value Error for 'Label': string max size is 3 characters");
  EXPECT_EQ(ErrorOf([&] { limited.GetText(); }), "Property Access Error for 'Label': no read access function defined");
  auto& number = bare.Add<TLongintProperty>("Number");
  EXPECT_EQ(ErrorOf([&] { number.SetText("1"); }), "Property Access Error for 'Number': no write access function defined");
  // Property names must be unique without regard to case, so "label" clashes with "Label".
  EXPECT_EQ(ErrorOf([&] { bare.Add<TDoubleProperty>("label"); }),
            "TPropertyList.Add: property with name 'label' already exists");
}

}  // namespace
