// The oscilloscope's pieces without a drive: the sample matrix, the
// recorder's timing, a channel's samples from the drive's ring buffer and
// their values, the settings records, and the recording file and CSV.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "scope/ChanData.h"
#include "scope/DataArray.h"
#include "scope/OsciManager.h"
#include "scope/OsciRecording.h"
#include "scope/OsciSettings.h"
#include "scope/OsciTiming.h"
#include "scope/RecorderCommands.h"
#include "scope/TriggerEvents.h"
#include "script/ObjectText.h"
#include "script/SLDictionary.h"
#include "tests/ErrorOf.h"

namespace {

using testkit::ErrorOf;

// Renders an object as text, so the tests can compare records by their printed form instead of
// field by field.
std::string Text(TSLObject* object) { return TSLObjectText().ObjectToText(object); }

// Parses text into an object and narrows it to a dictionary. The cast yields null when the root is
// not a dictionary, and callers dereference the result with `*`, so the text must be a dictionary.
TSLRef<TSLDictionary> Parse(const std::string& text) {
  TSLRef<TSLObject> object(TSLObjectText().TextToObject(text));
  return TSLRef<TSLDictionary>(dynamic_cast<TSLDictionary*>(object.get()));
}

// Little-endian samples of size bytes.
std::string Samples(const std::vector<uint64_t>& values, int size) {
  std::string bytes;
  // Writes each value's low byte first. For example, 0x0102 with size 2 gives the bytes 02 01, and
  // any bits above size bytes are dropped.
  for (uint64_t v : values)
    for (int b = 0; b < size; ++b) bytes += static_cast<char>((v >> (8 * b)) & 0xFF);
  return bytes;
}

// Indices are (column, row): Set(1, 0, 2) fills column 1 of row 0. Inserting a column or row
// shifts the later ones up by one and fills the new cells with 0, which is why Get(1, 2) reads 0.
TEST(DataArray, GrowsAndShrinksKeepingEveryElementInPlace) {
  TDataArray a(2, 2);
  a.Set(0, 0, 1);
  a.Set(1, 0, 2);
  a.Set(0, 1, 3);
  a.Set(1, 1, 4);
  a.InsertCol(1);  // 1 0 2 / 3 0 4
  a.InsertRow(0);  // 0 0 0 / 1 0 2 / 3 0 4
  EXPECT_EQ(a.ColCount(), 3);
  EXPECT_EQ(a.RowCount(), 3);
  EXPECT_EQ(a.Get(2, 1), 2);
  EXPECT_EQ(a.Get(0, 2), 3);
  EXPECT_EQ(a.Get(1, 2), 0);
  a.DeleteCol(0);  // 0 0 / 0 2 / 0 4
  a.DeleteRow(1);  // 0 0 / 0 4
  EXPECT_EQ(a.Get(1, 1), 4);
  // Stores 2^40 to check that a cell holds more than 32 bits.
  a.Set(0, 0, int64_t{1} << 40);
  EXPECT_EQ(a.Get(0, 0), int64_t{1} << 40) << "48-bit samples keep their width";
  // Both capacities are checked exactly, so any change to how TDataArray allocates its storage
  // shows up here.
  EXPECT_EQ(TDataArray().Capacity(), 1024u);
  EXPECT_EQ(TDataArray(128, 1).Capacity(), 2048u);
  // Messages are compared letter for letter, spelling included, so rewording them breaks these
  // lines.
  EXPECT_EQ(ErrorOf([] { TDataArray(-1, 0); }), "ColCount parameter negativ");
  EXPECT_EQ(ErrorOf([&] { a.SetRowCount(-1); }), "RowCount parameter negativ");
  // After DeleteCol only columns 0 and 1 remain, so column 2 is out of bounds.
  EXPECT_EQ(ErrorOf([&] { a.Get(2, 0); }), "col index out of bounds");
  EXPECT_EQ(ErrorOf([&] { a.DeleteRow(2); }), "row index out of bounds");
}

// 1e-3 s over 100 samples is 10e-6 s per sample, which is 10 base periods of 1e-6. The 100 samples
// span 99 gaps, so RecTime comes back as 99 × 10e-6 = 0.99e-3. With Pretrigger on, PretValue 10 is
// expected to give DelaySamples -10.
TEST(OsciTiming, WholeDividersOfTheBasePeriodAndTheDelayInSamples) {
  TGeneralSettings s;
  s.NrOfSamples = 100;
  s.RecTime = 1e-3;
  s.Pretrigger = true;
  s.PretValue = 10;
  TOsciTiming t = ComputeTiming(s, 1e-6);
  EXPECT_EQ(t.Divider, 10);
  EXPECT_DOUBLE_EQ(t.SamplePeriod, 10e-6);
  EXPECT_DOUBLE_EQ(t.RecTime, 0.99e-3);
  EXPECT_EQ(t.DelaySamples, -10);
  // A delay after the trigger, rounded to whole samples.
  s.Pretrigger = false;
  s.Delay = true;
  // 0.503e-3 / 10e-6 = 50.3 samples, which rounds down to 50.
  s.DelValue = 0.5e-3 + 3e-6;
  EXPECT_EQ(ComputeTiming(s, 1e-6).DelaySamples, 50);
  // Too short for the base period: the divider stays 1.
  s.RecTime = 1e-6;
  EXPECT_EQ(ComputeTiming(s, 1e-6).Divider, 1);
}

TEST(ChanData, TheRingIsReorderedFromItsOldestSample) {
  TChanData chan;
  std::vector<uint64_t> ring(100);
  for (int i = 0; i < 100; ++i) ring[static_cast<size_t>(i)] = static_cast<uint64_t>(i);
  // Arguments here: the bytes, the sample size, the buffer length, the oldest index and the valid
  // count. With oldest 30, Raw(0) is ring[30], Raw(69) is ring[99], and Raw(70) wraps to ring[0].
  chan.StoreRing(Samples(ring, 2), 2, 100, 30, 100);
  EXPECT_EQ(chan.Count(), 100);
  EXPECT_EQ(chan.Raw(0), 30);
  EXPECT_EQ(chan.Raw(69), 99);
  EXPECT_EQ(chan.Raw(70), 0);
  EXPECT_EQ(chan.Raw(99), 29);
  // A recording that filled only part of its buffer starts at 0.
  chan.StoreRing(Samples(ring, 2), 2, 100, 0, 40);
  EXPECT_EQ(chan.Count(), 40);
  EXPECT_EQ(chan.Raw(39), 39);
  // A part-filled ring whose oldest sample lies beyond the valid count wraps
  // at the buffer's end: 90..99 then 0..9, nothing written twice.
  chan.StoreRing(Samples(ring, 2), 2, 100, 90, 20);
  ASSERT_EQ(chan.Count(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(chan.Raw(i), (90 + i) % 100) << i;
  // What the drive cannot have sent is refused, not written out of bounds.
  EXPECT_NE(ErrorOf([&] { chan.StoreRing(Samples(ring, 2), 2, 100, 100, 100); }), "<no error>");
  // A count of 101 exceeds the 100-entry buffer.
  EXPECT_NE(ErrorOf([&] { chan.StoreRing(Samples(ring, 2), 2, 100, 0, 101); }), "<no error>");
  // A 4-byte sample size over 100 entries needs 400 bytes, but only 200 are given.
  EXPECT_NE(ErrorOf([&] { chan.StoreRing(Samples(ring, 2), 4, 100, 0, 100); }), "<no error>");
  EXPECT_EQ(ErrorOf([&] { chan.SetNumberOfValues(0); }), "TChanData.SetNumberOfValues: NumOfValues must be positiv.");
  // Index 40 lies beyond the stored values, so SetData refuses it.
  EXPECT_EQ(ErrorOf([&] { chan.SetData(40, 1); }), "TChanData.SetData + index out of baund.");
}

// Each case reads the raw bytes as its type, then multiplies by Scale and adds Offset. For
// example, type 5 reads the 6 bytes 0xFFFFFFFFFFFE as -2, and -2 × 1 + 1 = -1. Type 2 reads the
// same bit pattern as type 1 but unsigned, giving 65535.
TEST(ChanData, SamplesReadAsTheirVariableType) {
  struct Case {
    uint8_t type;
    int size;
    uint64_t raw;
    double scale, offset, value;
  };
  const std::vector<Case> cases = {
      {1, 2, 0xFFFF, 0.5, 0, -0.5},
      {2, 2, 0xFFFF, 1, 0, 65535},
      {3, 4, 0x80000000, 1, 0, -2147483648.0},
      {4, 4, 0x80000000, 1, 0, 2147483648.0},  // UInt32 above 2^31 stays positive
      {5, 6, 0xFFFFFFFFFFFE, 1, 1, -1},
      {6, 6, 0xFFFFFFFFFFFE, 1, 0, 281474976710654.0},
      {9, 4, 0x0000C000, 2, 0, 3.0},  // the drive's 1.5
  };
  for (const Case& c : cases) {
    TChanData chan;
    chan.VarType = c.type;
    chan.Scale = c.scale;
    chan.Offset = c.offset;
    // Each raw value is stored twice, so the ring holds two samples. GetValue(0) reads the first
    // one.
    chan.StoreRing(Samples({c.raw}, c.size) + Samples({c.raw}, c.size), c.size, 2, 0, 2);
    EXPECT_DOUBLE_EQ(chan.GetValue(0), c.value) << int(c.type);
  }
  TChanData bit;
  bit.VarType = 7;
  bit.BitMask = 1 << 3;
  bit.Scale = 100;
  // Type 7 yields 1 when the BitMask bit is set and 0 when it is clear, ignoring Scale 100. 0x0008
  // has bit 3 set and 0xFFF7 has it clear.
  bit.StoreRing(Samples({0x0008, 0xFFF7}, 2), 2, 2, 0, 2);
  EXPECT_EQ(bit.GetValue(0), 1.0) << "unscaled";
  EXPECT_EQ(bit.GetValue(1), 0.0);
  double min = 0, max = 0;
  bit.GetMaxMin(min, max);
  EXPECT_EQ(min, 0.0);
  EXPECT_EQ(max, 1.0);

  TChanData wide;
  wide.VarType = 4;
  // GetMaxMin reads type 4 as unsigned, so 0xFFFFFFFF counts as 4294967295 and not as -1, and it
  // becomes the maximum.
  wide.StoreRing(Samples({5, 0xFFFFFFFF, 7}, 4), 4, 3, 0, 3);
  wide.GetMaxMin(min, max);
  EXPECT_EQ(min, 5.0);
  EXPECT_EQ(max, 4294967295.0);
  // Type 8 has no reading in GetMaxMin, so the call raises an error instead of returning a range.
  wide.VarType = 8;
  EXPECT_EQ(ErrorOf([&] { wide.GetMaxMin(min, max); }), "TChanData.GetMaxMin: unknown variable type.");

  // Physical values back into raw ones, as a loaded file does.
  TChanData loaded;
  loaded.VarType = 1;
  loaded.Scale = 0.5;
  // SetValues turns physical values into raw ones by dividing by Scale. -0.5 / 0.5 = -1 exactly,
  // and 10.25 / 0.5 = 20.5 rounds to even, giving 20, which reads back as 10.0.
  loaded.SetValues({-0.5, 10.25});
  EXPECT_DOUBLE_EQ(loaded.GetValue(0), -0.5);
  EXPECT_DOUBLE_EQ(loaded.GetValue(1), 10.0) << "halves round to even";
  // With Scale 0 there is no division, and the raw value stays 0.
  loaded.Scale = 0;
  loaded.SetValues({3});
  EXPECT_EQ(loaded.Raw(0), 0);
}

// The round trip checks that Save writes enums by name, and that Load followed by Save gives back
// the very same text.
TEST(OsciSettings, RecordsGiveBackTheSameSettings) {
  TGeneralSettings s;
  s.RecTime = 0.25;
  s.AcqMode = amContinuous;
  s.ShowResult = true;
  s.NrOfSamples = 500;
  s.Pretrigger = true;
  s.PretValue = 20;
  s.TrigCond = tcTrigAOrB;
  s.Channels.resize(2);
  s.Channels[1].ChannelOn = true;
  s.Channels[1].DirName = "Monitor";
  s.Channels[1].VarName = "ActSpeed";
  s.Channels[1].VarRamAddr = 0x102;
  s.Channels[1].VarScale = 0.1;
  s.Channels[1].VarType = 1;
  s.Triggers.resize(1);
  s.Triggers[0].TriggerOn = true;
  s.Triggers[0].Level = -2.5;
  s.Triggers[0].TrigEvent = 0x0C;
  const std::string saved = Text(s.Save().get());
  EXPECT_NE(saved.find("/AcqMode 'Continuous'"), std::string::npos) << saved;
  EXPECT_NE(saved.find("/TrigCond 'TrigAOrB'"), std::string::npos) << saved;
  TGeneralSettings back;
  back.Load(*Parse(saved));
  EXPECT_EQ(Text(back.Save().get()), saved);

  // Older and hand-written records: names in any case or numbers, integers
  // for reals, "Visible" for a channel that is on.
  TGeneralSettings old;
  // Older records are accepted in several forms: 'SINGLESHOT' matches regardless of case, TrigCond
  // 3 maps to tcTrigAAndB, integer 2 is taken as a real, and /Visible stands for ChannelOn.
  old.Load(*Parse("[D /AcqMode 'SINGLESHOT' /TrigCond 3 /RecTime 2 /Channels [A [D /Visible #1 ] ] ]"));
  EXPECT_EQ(old.AcqMode, amSingleShot);
  EXPECT_EQ(old.TrigCond, tcTrigAAndB);
  EXPECT_EQ(old.RecTime, 2.0);
  EXPECT_TRUE(old.Channels.at(0).ChannelOn);
  // An unknown name is refused, and the message quotes both the key and the value.
  EXPECT_EQ(ErrorOf([&] { old.Load(*Parse("[D /TrigCond 'TrigC' ]")); }),
            "\"TrigCond\": invalid trigger condition 'TrigC'");

  TDisplaySettings d;
  // DisplayInfoArr entries map to channels by position. On the second Load, the entries the array
  // lacks are reset to their defaults rather than kept from the first Load.
  d.Load(*Parse("[D /AxisXInfo [D /DivWidth 0.5 ] /DisplayInfoArr [A [D /Visible #1 /Color 255 ] [D ] [D ] [D ] "
                "[D /Color 7 ] ] ]"));
  EXPECT_EQ(d.AxisX.DivWidth, 0.5);
  EXPECT_TRUE(d.Channels[0].Visible);
  EXPECT_EQ(d.Channels[0].Color, 255);
  d.Load(*Parse("[D /DisplayInfoArr [A [D /Color 9 ] ] ]"));
  EXPECT_EQ(d.Channels[0].Color, 9);
  EXPECT_EQ(d.Channels[3].Color, 0) << "missing entries get the defaults";
}

TEST(TriggerEvents, OfferedByVariableType) {
  // The second argument is the variable type. An event not offered for that type yields an empty
  // string, which is how 0x40 is refused for type 1 and accepted for type 7.
  EXPECT_EQ(TrigEventText(0x0C, 1), "Greater or equal");
  EXPECT_EQ(TrigEventText(0x40, 7), "True");
  EXPECT_EQ(TrigEventText(0x40, 1), "") << "True is no event of a number";
  EXPECT_EQ(TrigEventText(0x10, 8), "");
  EXPECT_EQ(TrigEventsFor(7).size(), 5u);
}

// Only channels whose settings are on are written, so channel 1 is left out. The values come back
// physical: raw 2, 0xFFFE and 4 at Scale 0.5 give 1, -1 and 2. Channel 2 stored only two samples,
// so it loads two values.
TEST(OsciRecording, TheFileGivesBackTheRecordingAndTheCsvHasItsColumns) {
  TGeneralSettings s;
  s.NrOfSamples = 3;
  s.Channels.resize(3);
  s.Channels[0].ChannelOn = true;
  s.Channels[2].ChannelOn = true;
  std::vector<TChanData> channels(3);
  channels[0].Caption = "Monitor: ActSpeed";
  channels[0].Unit = "rpm";
  channels[0].VarType = 1;
  channels[0].Scale = 0.5;
  channels[0].SamplePeriod = 0.001;
  channels[0].StoreRing(Samples({2, 0xFFFE, 4}, 2), 2, 3, 0, 3);
  channels[2].Caption = "Tick";
  channels[2].StoreRing(Samples({7, 8, 9}, 2), 2, 3, 0, 2);  // fewer values

  // The last argument is the first sample's time, which the file keeps as FirstSampleTime.
  const TSLRef<TSLDictionary> file = SaveRecording(s, TDisplaySettings{}, channels, -0.001);
  const std::string text = Text(file.get());
  EXPECT_NE(text.find("/Type 'Oscilloscope data file'"), std::string::npos) << text;
  const TOsciRecording back = LoadRecording(*Parse(text));
  ASSERT_EQ(back.Values.size(), 2u) << "the channels that are on";
  EXPECT_EQ(back.Values[0], (std::vector<double>{1.0, -1.0, 2.0}));
  EXPECT_EQ(back.Values[1], (std::vector<double>{7.0, 8.0}));
  EXPECT_EQ(back.FirstSampleTime, -0.001);
  // The general settings travel inside the file and print the same as the ones saved.
  EXPECT_EQ(Text(back.General.Save().get()), Text(s.Save().get()));
  EXPECT_EQ(ErrorOf([] { LoadRecording(*Parse("[D /Info [D /Type 'Parameter set' ] ]")); }),
            "not an oscilloscope data file");

  // The header shows caption(unit), or the caption alone when there is no unit. Each line ends
  // with a comma and CRLF, and times step by 0.001 s from -0.001. The channel with only two values
  // leaves its third cell empty.
  EXPECT_EQ(RecordingCsv(s, channels, -0.001),
            "Time(s),Monitor: ActSpeed(rpm),Tick,\r\n"
            "-0.001,1,7,\r\n"
            "0,-1,8,\r\n"
            "0.001,2,,\r\n");
}

// A damaged recording file is refused as a whole, naming what is wrong:
// each case changes one thing in a file that loads.
struct DamagedFile {
  // The first occurrence of from in kSound is replaced with to. error only needs to appear
  // somewhere in the message.
  const char* name;
  const char* from;  // a piece of the sound file
  const char* to;    // what the damaged one has instead
  const char* error; // a part of the message
};
// Makes gtest print the case name in failures, not the struct's bytes.
void PrintTo(const DamagedFile& c, std::ostream* os) { *os << c.name; }

class RecordingFile : public ::testing::TestWithParam<DamagedFile> {
 protected:
  // Two of the three channels are on, so the two ChanDataArray entries belong to channels 0 and 2.
  // Entry 0 holds as many values as NrOfSamples; entry 1 holds fewer, which loads.
  static constexpr const char* kSound =
      "[D /Info [D /Version 1 /Type 'Oscilloscope data file' ] "
      "/GeneralSettings [D /NrOfSamples 3 /RecTime 0.002 /Channels [A [D /ChannelOn #1 ] [D /ChannelOn #0 ] "
      "[D /ChannelOn #1 ] ] ] /DisplaySettings [D /AxisXInfo [D /DivWidth 0.5 ] ] /FirstSampleTime 0.001 "
      "/ChanDataArray [A [D /DataArray [A 1.5 2 3 ] ] [D /DataArray [A 4 ] ] ] ]";
};

// A record beyond the channels that are on has no channel: it is passed
// over, the others load.
TEST_F(RecordingFile, RecordsBeyondTheChannelsThatAreOnArePassedOver) {
  std::string file = kSound;
  // 22 is the length of "[D /DataArray [A 4 ] ]", so the replacement appends a third record after
  // the second.
  file.replace(file.find("[D /DataArray [A 4 ] ]"), 22, "[D /DataArray [A 4 ] ] [D /DataArray [A 5 ] ]");
  const TOsciRecording loaded = LoadRecording(*Parse(file));
  ASSERT_EQ(loaded.Values.size(), 2u);
  EXPECT_EQ(loaded.Values[1], std::vector<double>{4});
}

TEST_P(RecordingFile, DamageIsRefusedWithItsReason) {
  const std::string sound = kSound;
  // Loading the sound file first shows that any failure below comes from the single change.
  ASSERT_EQ(ErrorOf([&] { LoadRecording(*Parse(sound)); }), "<no error>");
  std::string damaged = sound;
  const size_t at = damaged.find(GetParam().from);
  // If a change to kSound removes the piece, the case fails here instead of silently testing an
  // unchanged file.
  ASSERT_NE(at, std::string::npos) << GetParam().from;
  // Only the first occurrence changes. In ChannelOnNotABoolean, for example, that occurrence is
  // channel entry 1, the only one with #0.
  damaged.replace(at, std::strlen(GetParam().from), GetParam().to);
  const std::string error = ErrorOf([&] { LoadRecording(*Parse(damaged)); });
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// The lambda names each instance after its case, so names must stay unique and usable as test
// names.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordingFile,
    ::testing::Values(
        DamagedFile{"NoInfo", "/Info [D /Version 1 /Type 'Oscilloscope data file' ]", "",
                    "not an oscilloscope data file"},
        DamagedFile{"TypeNotText", "/Type 'Oscilloscope data file'", "/Type 7", "not an oscilloscope data file"},
        DamagedFile{"NoVersion", "/Version 1 ", "", "without a version number"},
        DamagedFile{"VersionNotANumber", "/Version 1", "/Version 'one'", "without a version number"},
        DamagedFile{"UnknownVersion", "/Version 1", "/Version 2", "version 2, this program reads version 1"},
        DamagedFile{"NoGeneralSettings", "/GeneralSettings [D", "/OtherSettings [D", "\"GeneralSettings\" is missing"},
        DamagedFile{"NoNumberOfSamples", "/NrOfSamples 3 ", "", "lacks \"NrOfSamples\""},
        DamagedFile{"NoChannels", "/Channels [A", "/Channel [A", "lacks \"Channels\""},
        DamagedFile{"SamplesNotANumber", "/NrOfSamples 3", "/NrOfSamples 'three'", "\"NrOfSamples\": "},
        DamagedFile{"NoSamples", "/NrOfSamples 3", "/NrOfSamples 0", "\"NrOfSamples\" 0"},
        DamagedFile{"ChannelsNotAnArray", "/Channels [A [D /ChannelOn #1 ] [D /ChannelOn #0 ] [D /ChannelOn #1 ] ]",
                    "/Channels 3", "\"Channels\" is not an array"},
        DamagedFile{"ChannelOnNotABoolean", "[D /ChannelOn #0 ]", "[D /ChannelOn 'off' ]",
                    "\"Channels\" entry 1: \"ChannelOn\": "},
        DamagedFile{"AxisNotADictionary", "/AxisXInfo [D /DivWidth 0.5 ]", "/AxisXInfo 0.5", "\"AxisXInfo\" is not"},
        DamagedFile{"NoDisplaySettings", "/DisplaySettings [D", "/Display [D", "\"DisplaySettings\" is missing"},
        DamagedFile{"TimeNotANumber", "/FirstSampleTime 0.001", "/FirstSampleTime 'now'", "\"FirstSampleTime\" is not"},
        DamagedFile{"NoValues", "/ChanDataArray [A", "/ChanData [A", "\"ChanDataArray\" is missing"},
        DamagedFile{"RecordWithoutValues", "[D /DataArray [A 4 ] ]", "[D /Values [A 4 ] ]",
                    "entry 1 has no \"DataArray\""},
        DamagedFile{"MoreValuesThanSamples", "[A 1.5 2 3 ]", "[A 1.5 2 3 4 ]", "holds 4 values for 3 samples"},
        DamagedFile{"ValueNotANumber", "[A 1.5 2 3 ]", "[A 1.5 'two' 3 ]", "entry 0 holds no number at 1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Prints each byte as two uppercase hex digits followed by a space, then removes the last space.
// digits holds those three characters plus the terminator, and an empty input gives "".
std::string Hex(const std::string& bytes) {
  std::string text;
  char digits[4];
  for (const char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02X ", static_cast<uint8_t>(c));
    text += digits;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

// Multi-byte fields are written low byte first: 0x12345 appears as 45 23 01.
TEST(RecorderCommands, BytesOfEveryCommand) {
  TTriggerSettings bit;
  bit.TriggerOn = true;
  bit.VarType = 7;
  bit.BitValue = 3;
  bit.VarRamAddr = 0x12345;
  bit.TrigEvent = 0x40;
  EXPECT_EQ(Hex(recorder::Trigger(1, bit)), "80 01 C0 01 45 23 01 03");
  TTriggerSettings level;
  level.TriggerOn = true;
  level.VarType = 1;
  level.VarSize = 2;
  level.VarRamAddr = 0x102;
  level.TrigEvent = 0x08;
  level.VarScale = 0.5;
  level.VarOffset = 1;
  // Truncating -21.8 gives -21, which is 0xFFEB and is written as EB FF.
  level.Level = -9.9;  // (−9.9 − 1) / 0.5 = −21.8, truncated
  EXPECT_EQ(Hex(recorder::Trigger(0, level)), "80 00 88 04 02 01 00 EB FF");
  // 1e9 is held at 0x7FFF, written as FF 7F.
  level.Level = 1e9;  // held to the SInt16 range
  EXPECT_EQ(Hex(recorder::Trigger(0, level)), "80 00 88 04 02 01 00 FF 7F");
  level.VarScale = 0;
  // A scale of 0 is refused rather than divided by.
  EXPECT_NE(testkit::ErrorOf([&] { recorder::Trigger(0, level); }), "<no error>");
  level.TriggerOn = false;
  // A trigger that is off keeps its first two bytes and writes zeros for the rest.
  EXPECT_EQ(Hex(recorder::Trigger(0, level)), "80 00 00 00 00 00 00 00");

  TChannelSettings channel;
  channel.ChannelOn = true;
  channel.VarSize = 4;
  EXPECT_EQ(Hex(recorder::Channel(2, channel)), "40 04 90");
  channel.ChannelOn = false;
  EXPECT_EQ(Hex(recorder::Channel(2, channel)), "40 04 00");
  EXPECT_EQ(Hex(recorder::ChannelAddress(3, 0x12345678)), "41 03 78 56 34 00");
  // 10 is written as 0A 00 and -10 as F6 FF.
  EXPECT_EQ(Hex(recorder::Timing(10, -10)), "02 0A 00 F6 FF");
  // 70000 does not fit an unsigned 16-bit field, and -40000 falls below the signed 16-bit range,
  // so both are refused.
  EXPECT_NE(testkit::ErrorOf([] { recorder::Timing(70000, 0); }), "<no error>");
  EXPECT_NE(testkit::ErrorOf([] { recorder::Timing(1, -40000); }), "<no error>");
  // 1000 is 0x03E8, written as E8 03. A count of 1 is refused.
  EXPECT_EQ(Hex(recorder::Samples(1000)), "03 E8 03");
  EXPECT_NE(testkit::ErrorOf([] { recorder::Samples(1); }), "<no error>");
  EXPECT_EQ(Hex(recorder::Mode(tcNone)), "01 05");
  EXPECT_EQ(Hex(recorder::Mode(tcTrigAOrB)), "01 00");
  EXPECT_EQ(Hex(recorder::Mode(tcTrigAAndB)), "01 04");
  // tcTrigA gives the same bytes as tcTrigAAndB.
  EXPECT_EQ(Hex(recorder::Mode(tcTrigA)), "01 04");
  EXPECT_EQ(Hex(recorder::BufferAddress(2)), "60 02");
}

}  // namespace

namespace {

// What a new recording setting starts from when the program runs with the
// shipped configuration.
TEST(OsciManager, TheShippedDefaultsAreWhatNewSettingsStartFrom) {
  // Reads the whole configuration file named by DV_SHIPPED_CONFIG. The ASSERT stops the test
  // before any dereference when the root is not a dictionary.
  std::ifstream in(DV_SHIPPED_CONFIG);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  TSLRef<TSLObject> root(TSLObjectText().TextToObject(text));
  auto* config = dynamic_cast<TSLDictionary*>(root.get());
  ASSERT_NE(config, nullptr);
  TOsciManager manager;
  // The reference cast throws std::bad_cast if the "Oscilloscope" entry is not a dictionary.
  manager.Configure(dynamic_cast<TSLDictionary&>(*config->GetObjWithName("Oscilloscope")));
  EXPECT_EQ(manager.DefaultGeneral.NrOfSamples, 500);
  EXPECT_DOUBLE_EQ(manager.DefaultGeneral.RecTime, 0.1);
  EXPECT_TRUE(manager.DefaultGeneral.Pretrigger);
  EXPECT_EQ(manager.DefaultGeneral.TrigCond, tcNone);
  EXPECT_EQ(manager.DefaultDisplay.AxisX.DispUnit, "ms");
  EXPECT_EQ(manager.DefaultDisplay.Channels[1].Color, 32768);
  // Configure checks the type of DefaultSettings and names the key in its message.
  EXPECT_EQ(testkit::ErrorOf([&] { manager.Configure(*Parse("[D /DefaultSettings 5 ]")); }),
            "\"DefaultSettings\" is not a dictionary");
}

}  // namespace
