// Object text: what the decoder reads, what the encoder writes, references
// and cycles, and every syntax error with its line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ScriptTestKit.h"
#include "script/LookaheadStream.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/SLRecord.h"
#include "script/Scalars.h"
#include "script/ScriptErrors.h"
#include "script/StreamDecoder.h"
#include "script/StringStream.h"

namespace {

using ObjectTextTest = ScriptTest;

// Drives the object-text decoder and encoder through the ScriptTest fixture's Decode, Encode,
// DecodeError and RaisedText helpers. Most tests pair a text with either the canonical form
// written back or the exact error message. Error messages begin with the storage name and the line
// in brackets. Decoding rebuilds sharing and cycles from @ references, given by composite index or
// composite name, and can attach token positions as debug information. Encoding writes each object
// followed by a space and writes repeated objects as @ references. Some tests also register a
// composite class of their own or set a storage-name resolver on the decoder from Text().
TEST_F(ObjectTextTest, TextReadsAndWritesBackInCanonicalForm) {
  struct Case {
    std::string text;
    const char* written;
  };
  // Canonical form drops '+' and hex notation, and always gives reals a decimal point. Inside
  // strings, @41 comes back as A, @z as a plain z, and @@ stays doubled. NUL and backspace act as
  // whitespace, as in the 24-character case. Only the first object of the text is read, so "1 2"
  // writes "1 ". Dictionary and record-type keys are written sorted, with 'A' before 'b'.
  // References are written by index even when read by name. In "[A [D:N ] @N [A:N ] @N ]" the
  // outer array is 1, [D:N] is 2 and [A:N] is 3, so each @N resolves to the most recent composite
  // named N.
  const Case cases[] = {
      {"42", "42 "},
      {"-7", "-7 "},
      {"+5", "5 "},
      {"$FF", "255 "},
      {"9223372036854775807", "9223372036854775807 "},
      {"1e3", "1000.0 "},
      {"2.0", "2.0 "},
      {"1.", "1.0 "},
      {"-2.5E-1", "-0.25 "},
      {"1e-20", "9.9999999999999995E-21 "},
      {"'it@'s'", "'it@'s' "},
      {"'@41@l@n@@@z'", "'A@l@n@@z' "},
      {"'\x01\xff'", "'\x01\xff' "},
      {"#1", "#1 "},
      {"#0", "#0 "},
      {"/name", "/name "},
      {"name", "name "},
      {"a.b:c_1", "a.b:c_1 "},
      {"@0", "@0 "},
      {"[Ax]", "[A ] "},
      {"[A]]", "[A ] "},
      {"[A 1 2.5 'x' #0 /n @0 ]", "[A 1 2.5 'x' #0 /n @0 ] "},
      {"[A1 2 ]", "[A 2 ] "},
      {std::string("  % comment\r\n[A\t1\n2\r3\0\b]", 24), "[A 1 2 3 ] "},
      {"[D /b 1 /a 2 ]", "[D /a 2 /b 1 ] "},
      {"[D:Root /Count 3 /Kind /x /List [A 2.5 'a@'b' ] ] ",
       "[D:Root /Count 3 /Kind /x /List [A 2.5 'a@'b' ] ] "},
      {"[D /ViewConfig [D /Language 'English' ] ] ", "[D /ViewConfig [D /Language 'English' ] ] "},
      {"[B 1 2 add ]", "[B 1 2 add ] "},
      {"[P [A /a /b ] /r a b sub def [A /r ] ]", "[P [A /a /b ] /r a b sub def [A /r ] ] "},
      {"[S 3 2 1 ]", "[S 3 2 1 ] "},
      {"[R [D:Point /b 2 /A 'x' ] [A 'y' 7 ] ]", "[R [D:Point /A 'x' /b 2 ] [A 'y' 7 ] ] "},
      {"[A [D ] @2 ]", "[A [D ] @2 ] "},
      {"[A [D:N ] @N [A:N ] @N ]", "[A [D:N ] @2 [A:N ] @3 ] "},
      {"1 2", "1 "},
  };
  // The written form must be a fixed point: decoding and re-encoding it gives the same text. When
  // the text held an object, the two decodings must also compare IsEqual.
  for (const Case& c : cases) {
    auto object = Decode(c.text);
    const std::string written = Encode(object.get());
    EXPECT_EQ(written, c.written) << c.text;
    auto again = Decode(written);
    EXPECT_EQ(Encode(again.get()), written) << c.text;
    if (object) {
      EXPECT_TRUE(object->IsEqual(again.get())) << c.text;
    }
  }
}

TEST_F(ObjectTextTest, TextWithoutAnObjectIsNil) {
  // Empty text, whitespace, a lone comment, the nil reference "@0" and a lone "-" all decode to
  // nil. "- " followed by a space is instead an error, as the error table below shows.
  for (const char* text : {"", "  \r\n", "% only a comment", "@0", "-"}) {
    EXPECT_EQ(Decode(text).get(), nullptr) << text;
  }
}

TEST_F(ObjectTextTest, ValuesHaveTheirClasses) {
  auto block = Decode("[B 1 2 add ]");
  auto* code = dynamic_cast<TSLBlock*>(block.get());
  ASSERT_NE(code, nullptr);
  // Inside the block, 1 reads as an integer while add is an executable ident.
  EXPECT_FALSE(code->IsExecutable()) << "a block read from text is pushed, not run";
  EXPECT_STREQ(code->GetObjAtIndex(1)->ClassName(), "TSLLongint");
  EXPECT_TRUE(code->GetObjAtIndex(2)->IsExecutable());

  auto stack = Decode("[S 'top' 'bottom' ]");
  // Index 0 is the first element written, 'top'.
  EXPECT_EQ(static_cast<TSLStack*>(stack.get())->GetStringAtIndex(0), "top");

  auto record = Decode("[R [D:Point /b 2 /A 'x' ] [A 'y' 7 ] ]");
  auto* point = dynamic_cast<TSLRecord*>(record.get());
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetRecordTypeName(), "Point");
  // The type's names are sorted to A, b and are paired in that order with the values 'y', 7. So b
  // gets 7, not the 2 written in the type.
  EXPECT_EQ(point->GetIntegerWithName("b"), 7) << "values follow the type's sorted names";

  // "inf" and "nan" are names, never numbers.
  EXPECT_STREQ(Decode("nan").get()->ClassName(), "TSLIdent");
}

TEST_F(ObjectTextTest, ReferencesRebuildSharingAndCycles) {
  auto shared = MakeSLRef<TSLDictionary>();
  shared->SetIntegerWithName("x", 1);
  auto array = MakeSLRef<TSLArray>();
  array->Add(shared.get());
  array->Add(shared.get());
  // The array is object 1 and the dictionary object 2, so the second occurrence is written as @2.
  EXPECT_EQ(Encode(array.get()), "[A [D /x 1 ] @2 ] ");
  auto back = Decode(Encode(array.get()));
  auto* read = static_cast<TSLArray*>(back.get());
  EXPECT_EQ(read->GetObjAtIndex(0), read->GetObjAtIndex(1));

  // @Self and @1 both name the outer array, and both are written back as @1. Reference counts
  // alone cannot free a cycle, so SLBreakCycles is called on each cyclic result.
  auto cyclic = Decode("[A:Self 1 @Self [D /Up @1 ] ]");
  auto* self = static_cast<TSLArray*>(cyclic.get());
  EXPECT_EQ(self->GetObjAtIndex(1), self);
  EXPECT_EQ(static_cast<TSLDictionary*>(self->GetObjAtIndex(2))->GetObjWithName("Up"), self);
  EXPECT_EQ(Encode(self), "[A:Self 1 @1 [D /Up @1 ] ] ");
  SLBreakCycles(self);

  // Through a record's type and value array, which are not its entries.
  auto record = Decode("[R [D:T /a @1 ] [A @T ] ]");
  // The record is 1 and its type dictionary T is 2, so the value array's @T is written as @2,
  // while /a @1 points back to the record itself.
  EXPECT_EQ(Encode(record.get()), "[R [D:T /a @1 ] [A @2 ] ] ");
  SLBreakCycles(record.get());
}

TEST_F(ObjectTextTest, StaleEncoderMarksAreNotTrusted) {
  auto first = MakeSLRef<TSLDictionary>();
  auto second = MakeSLRef<TSLDictionary>();
  first->SetIntegerWithName("n", 1);
  second->SetIntegerWithName("n", 2);
  auto forward = MakeSLRef<TSLArray>();
  forward->Add(first.get());
  forward->Add(second.get());
  auto backward = MakeSLRef<TSLArray>();
  backward->Add(second.get());
  backward->Add(first.get());
  // Neither array repeats an object, so no @ reference may appear in either output.
  EXPECT_EQ(Encode(forward.get()), "[A [D /n 1 ] [D /n 2 ] ] ");
  // first still carries mark 2, which now belongs to second.
  EXPECT_EQ(Encode(backward.get()), "[A [D /n 2 ] [D /n 1 ] ] ");
}

// A composite of the test's own, registered under a free letter; it asks
// for a child that is not there.
class TGreedyComposite : public TSLArray {
 public:
  // Lowercase letters are refused as composite types, as the registration test shows.
  static constexpr char kCompositeType = 'X';
  explicit TGreedyComposite(bool autoRelease) : TSLArray(autoRelease) {}
  const char* ClassName() const override { return "TGreedyComposite"; }
  TSLComposite* Create() const override { return new TGreedyComposite(false); }
  char GetCompositeType() const override { return kCompositeType; }
  // For "[X 1 ]" the count is 1, so item 1 is requested. The decoder reports this as index (1) out
  // of bounds (1), wrapped in a syntax error with the line.
  void InitFromCompData(TSLCompData& data) override { Add(data.GetItem(data.GetCount())); }
};

TEST_F(ObjectTextTest, CompositeClassesRegisterByLetter) {
  auto& decoder = Text().Decoder();
  // Registering a letter that is already taken, or a lowercase letter, raises an internal error
  // instead of replacing anything. 'X' is unknown until TGreedyComposite is registered.
  EXPECT_EQ(RaisedText([&] { decoder.RegisterComposite<TSLArray>(); }),
            "Internal error: composite of type 'A' is already registered");
  EXPECT_EQ(RaisedText([&] { decoder.RegisterComposite('a', [] { return static_cast<TSLComposite*>(nullptr); }); }),
            "Internal error: illegal composite type 'a'");
  EXPECT_EQ(DecodeError("[X 1 ]"), "[, 1] Syntax error: unknown composite type 'X'");
  decoder.RegisterComposite<TGreedyComposite>();
  EXPECT_EQ(DecodeError("[X 1 ]"), "[, 1] Syntax error: Internal error: index (1) is out of bounds (1)");
}

TEST_F(ObjectTextTest, DebugInfoLocatesEveryToken) {
  auto object = Decode("  % c\r\n42", true);
  const TDbgInfo* info = object->GetDbgInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetTokLine(), 2);
  EXPECT_EQ(info->GetTokPos(), 7);
  EXPECT_EQ(info->GetTokLength(), 2);

  // The opening token's length is 2: the ":name" part is not counted. The string starts at offset
  // 9 after "[A:name", the newline and a space, and its length of 4 includes both quotes.
  auto array = Decode("[A:name\n 'ab' ]", true);
  const TDbgInfo* open = array->GetDbgInfo();
  EXPECT_EQ(open->GetTokPos(), 0);
  EXPECT_EQ(open->GetTokLength(), 2);
  EXPECT_EQ(open->GetTokLine(), 1);
  const TDbgInfo* text = static_cast<TSLArray*>(array.get())->GetObjAtIndex(0)->GetDbgInfo();
  EXPECT_EQ(text->GetTokPos(), 9);
  EXPECT_EQ(text->GetTokLength(), 4);
  EXPECT_EQ(text->GetTokLine(), 2);
  // Without the flag, no debug information is attached.
  EXPECT_EQ(Decode("1").get()->GetDbgInfo(), nullptr);
}

TEST_F(ObjectTextTest, SyntaxErrorsNameTheLine) {
  struct Case {
    std::string text;
    const char* message;
  };
  // The storage name before the comma is empty here. Strings quoted in messages are cut to ten
  // characters plus "...". An escape error appends "@..." after the cut text, as in
  // 'abcdefghij...@...'. When nothing follows "/", the offending character is shown as ''.
  const Case cases[] = {
      {"[A 1 2", "[, 1] Syntax error: illegal nesting (check number of opening and closing square brackets)"},
      {"[A", "[, 1] Syntax error: illegal nesting (check number of opening and closing square brackets)"},
      {"[A]", "[, 1] Syntax error: illegal nesting (check number of opening and closing square brackets)"},
      {"- ", "[, 1] Syntax error: illegal character ' '"},
      {"[A ?", "[, 1] Syntax error: illegal character '?'"},
      {"[A 1e ]", "[, 1] Syntax error: invalid number '1e'"},
      {"[A $ ]", "[, 1] Syntax error: invalid number '$'"},
      {"[A 1e5-3 ]", "[, 1] Syntax error: invalid number '1e5-3'"},
      {"99999999999999999999", "[, 1] Syntax error: integer '99999999999999999999' out of range"},
      {"1e999", "[, 1] Syntax error: real '1e999' out of range"},
      {"'@4'", "[, 1] Syntax error: illegal escape sequence in string '@...'"},
      {"'abcdefghijklm@4x'", "[, 1] Syntax error: illegal escape sequence in string 'abcdefghij...@...'"},
      {"'abc", "[, 1] Syntax error: missing string termination in string 'abc'"},
      {"'abcdefghijklmnop", "[, 1] Syntax error: missing string termination in string 'abcdefghij...'"},
      {"'abc@", "[, 1] Syntax error: missing string termination in string 'abc'"},
      {"/1abc", "[, 1] Syntax error: invalid ident character '1' after '/'"},
      {"/", "[, 1] Syntax error: invalid ident character '' after '/'"},
      {"/a. ", "[, 1] Syntax error: invalid ident character ' ' after '/a.'"},
      {"#2", "[, 1] Syntax error: invalid boolean '#2'"},
      {"@ ", "[, 1] Syntax error: invalid pointer '@ '"},
      {"[A @5 ]", "[, 1] Syntax error: pointer index (5) is out of bounds (2)"},
      {"[A @x ]", "[, 1] Syntax error: no composite object named 'x' found"},
      {"[a", "[, 1] Syntax error: invalid composite type 'a'"},
      {"[Q ", "[, 1] Syntax error: unknown composite type 'Q'"},
      {"[A:1", "[, 1] Syntax error: invalid composite ident '1'"},
      {"]", "[, 1] Syntax error: composite not opened"},
      {"[A\r\n\n[D 1 2 ] ]", "[, 3] Syntax error: illegal key (TSLLongint) in dictionary "},
      {"[D @0 1 ]", "[, 1] Syntax error: illegal key (nil) in dictionary "},
      {"[D a 1 ]", "[, 1] Syntax error: executable key 'a' in dictionary "},
      {"[D /a ]", "[, 1] Syntax error: odd number of objects in dictionary "},
      {"[D /a 1 /b 2 /A 3 /B 4 ]", "[, 1] Syntax error: TSLDictionary.AddObject: object with name 'A' already exists"},
      {"[R ]", "[, 1] Syntax error: Internal error: no more objects on stack"},
      {"[R [A ] [A ] ]", "[, 1] Syntax error: TSLRecord.InitFromCompData: invalid typecast (TSLArray is not a TSLDictionary)"},
      {"[R [D /a 1 ] [A ] ]", "[, 1] Syntax error: record value count (0) differs from type count (1)"},
      {"[R [D ] [A ] 3 ]", "[, 1] Syntax error: record holds 3 objects (a type and a value array expected)"},
      // Lines end at CR, LF or CR LF; a comment ends with its line.
      {"\n\n\n]", "[, 4] Syntax error: composite not opened"},
      {"\r\n\r\n]", "[, 3] Syntax error: composite not opened"},
      {"\r\r]", "[, 3] Syntax error: composite not opened"},
      {"% comment\n]", "[, 2] Syntax error: composite not opened"},
      {"[A\n\n", "[, 3] Syntax error: illegal nesting (check number of opening and closing square brackets)"},
      {std::string("[A \x01 ]"), "[, 1] Syntax error: illegal character '\x01'"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeError(c.text), c.message) << c.text;
}

TEST_F(ObjectTextTest, DictionaryKeyErrorsGivePositionsWithDebugInfo) {
  const auto error = [&](const char* text) { return RaisedText([&] { Decode(text, true); }); };
  EXPECT_EQ(error("[A\n[D 1 2 ] ]"),
            "[, 2] Syntax error: illegal key (TSLLongint) in dictionary at line 2 and index 0");
  EXPECT_EQ(error("[D /a 1\n b 2 ]"),
            "[, 2] Syntax error: executable key 'b' in dictionary at line 2 and index 2");
  EXPECT_EQ(error("[D\n/a ]"), "[, 2] Syntax error: odd number of objects in dictionary starting at line 2 ");
}

// Exactly kSLMaxNesting levels decode and round-trip through the encoder, and one more level is
// refused with "nesting too deep".
TEST_F(ObjectTextTest, NestingIsLimitedNotRecursive) {
  std::string deep;
  for (int i = 0; i < kSLMaxNesting; ++i) deep += "[A ";
  std::string closed = deep + std::string(kSLMaxNesting, ']');
  auto object = Decode(closed);
  EXPECT_NE(object.get(), nullptr);
  EXPECT_EQ(Decode(Encode(object.get())).get()->IsEqual(object.get()), true);
  EXPECT_EQ(DecodeError(deep + "[A ]"), "[, 1] Syntax error: nesting too deep");
}

TEST_F(ObjectTextTest, FailedDecodesFreeWhatTheyBuilt) {
  // Cycles and shared parts in unfinished text: the fixture checks nothing leaks.
  EXPECT_NE(DecodeError("[A:x [D /Self @x /Again @1 ] @x [A @x"), "");
  // The cycle through @x is already built when the illegal key [D 1 ] ends the decode.
  EXPECT_NE(DecodeError("[A:x [D /Self @x ] @2 [D 1 ] ]"), "");
  SLBreakCycles(Decode("[A:x @x ]").get());
}

TEST_F(ObjectTextTest, SyntaxErrorsNameTheStorage) {
  // The storage name is cut to its last component after the final backslash or slash. FileName,
  // Line and Reason expose the parts of the message separately.
  auto stream = MakeSLRef<TSLStringStream>();
  stream->SetText("[A\n#x ]");
  stream->SetStorageID(3);
  stream->SetStorageName("archive://Archives\\Config\\Orvatek.ini");
  auto lookahead = MakeSLRef<TSLLookaheadStream>(stream.get());
  auto& decoder = Text().Decoder();
  try {
    decoder.DecodeChecked(*lookahead, false);
    ADD_FAILURE() << "no syntax error";
  } catch (const ESLSyntaxError& e) {
    EXPECT_STREQ(e.what(), "[Orvatek.ini, 2] Syntax error: invalid boolean '#x'");
    EXPECT_EQ(e.FileName(), "Orvatek.ini");
    EXPECT_EQ(e.Line(), 2);
    EXPECT_EQ(e.Reason(), "invalid boolean '#x'");
  }
  // With a resolver set, the name for storage ID 3 comes from the resolver and is cut the same
  // way, giving Id3.stx.
  decoder.SetStorageNameResolver([](uint16_t id) { return "file://Dir/Id" + std::to_string(id) + ".stx"; });
  stream->SetText("#x");
  lookahead->SetSource(stream.get());
  EXPECT_EQ(RaisedText([&] { decoder.DecodeChecked(*lookahead, false); }),
            "[Id3.stx, 1] Syntax error: invalid boolean '#x'");
}

TEST_F(ObjectTextTest, EncoderRefusesWhatCouldNotBeReadBack) {
  // Before writing, the encoder refuses idents it could not read back: a leading digit, a trailing
  // dot, an empty ident, a key with a space, and a composite name containing a dot. Non-finite
  // reals are also refused. An executable ident such as a.b:c is accepted, and nil is written as
  // "@0 ".
  const auto error = [&](TSLObject* object) { return RaisedText([&] { Encode(object); }); };
  EXPECT_EQ(error(MakeSLRef<TSLIdent>("1abc").get()), "TSLStreamEncoder.CheckIdent: illegal ident '1abc'");
  EXPECT_EQ(error(MakeSLRef<TSLIdent>("abc.", true).get()), "TSLStreamEncoder.CheckIdent: illegal ident 'abc.'");
  EXPECT_EQ(error(MakeSLRef<TSLIdent>("").get()), "TSLStreamEncoder.CheckIdent: illegal ident ''");
  auto dictionary = MakeSLRef<TSLDictionary>();
  dictionary->AddObject("my key", nullptr);
  EXPECT_EQ(error(dictionary.get()), "TSLStreamEncoder.CheckIdent: illegal ident 'my key'");
  auto named = MakeSLRef<TSLArray>();
  named->SetName("a.b");
  EXPECT_EQ(error(named.get()), "TSLStreamEncoder.CheckIdent: illegal ident 'a.b'");
  for (double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()})
    EXPECT_EQ(error(MakeSLRef<TSLDouble>(value).get()), "cannot encode non-finite real");
  EXPECT_EQ(Encode(nullptr), "@0 ");
  EXPECT_EQ(Encode(MakeSLRef<TSLIdent>("a.b:c", true).get()), "a.b:c ");
}

}  // namespace
