// Scalars: conversions, equality, copies and assignment, and the
// "method not implemented" defaults of the value root.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ScriptTestKit.h"
#include "script/ScriptErrors.h"
#include "script/Scalars.h"

namespace {

using ScalarTest = ScriptTest;
// Shared NaN value. NaN never equals itself, so a NaN number is checked by its boolean and text
// only, outside the case table.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(ScalarTest, NumbersConvert) {
  struct Case {
    TSLRef<TSLNumber> number;
    int64_t integer;
    double real;
    const char* text;
    bool boolean;
  };
  const Case cases[] = {
      {MakeSLRef<TSLLongint>(42), 42, 42.0, "42", true},
      {MakeSLRef<TSLLongint>(-7), -7, -7.0, "-7", true},
      {MakeSLRef<TSLLongint>(0), 0, 0.0, "0", false},
      {MakeSLRef<TSLDouble>(3.9), 3, 3.9, "3.9", true},
      {MakeSLRef<TSLDouble>(-3.9), -3, -3.9, "-3.9", true},
      {MakeSLRef<TSLDouble>(1e15), 1000000000000000, 1e15, "1E15", true},
      {MakeSLRef<TSLDouble>(0.0), 0, 0.0, "0", false},
  };
  for (const Case& c : cases) {
    // The streamed text names the row, because a failed EXPECT_EQ inside the loop would not
    // otherwise show which case it came from.
    EXPECT_EQ(c.number->GetInteger(), c.integer) << c.text;
    EXPECT_EQ(c.number->GetReal(), c.real) << c.text;
    EXPECT_EQ(c.number->GetString(), c.text);
    EXPECT_EQ(c.number->GetBoolean(), c.boolean) << c.text;
  }
  // EXPECT_EQ cannot compare GetReal here, since NaN differs from every value, itself included.
  auto nan = MakeSLRef<TSLDouble>(kNaN);
  EXPECT_FALSE(nan->GetBoolean());
  EXPECT_EQ(nan->GetString(), "NAN");
}

// Each setter converts into the receiver's own representation. A true boolean becomes -1 in an
// integer but 1.0 in a real.
TEST_F(ScalarTest, NumberSettersFollowTheirClass) {
  auto integer = MakeSLRef<TSLLongint>();
  auto real = MakeSLRef<TSLDouble>();
  integer->SetBoolean(true);
  EXPECT_EQ(integer->GetInteger(), -1);
  real->SetBoolean(true);
  EXPECT_EQ(real->GetReal(), 1.0);
  // Round: halves to the even neighbour.
  for (const auto& [in, out] : {std::pair{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {-0.6, -1}}) {
    // SetReal on an integer rounds to nearest with ties to even: 2.5 gives 2, 3.5 gives 4, -2.5
    // gives -2 and -0.6 gives -1. This differs from the truncation GetInteger applies to a real.
    integer->SetReal(in);
    EXPECT_EQ(integer->GetInteger(), out) << in;
  }
  // 2^53 is 9007199254740992, the largest power of two below which every integer still fits a
  // double exactly, so the value must come back unchanged.
  real->SetInteger(int64_t{1} << 53);
  EXPECT_EQ(real->GetReal(), 9007199254740992.0);
  // A leading '$' marks hexadecimal text, so "$FF" parses as 255.
  integer->SetString("$FF");
  EXPECT_EQ(integer->GetInteger(), 255);
  integer->SetString("-12");
  EXPECT_EQ(integer->GetInteger(), -12);
  real->SetString("1.5e3");
  EXPECT_EQ(real->GetReal(), 1500.0);
}

// Each action must raise EConvertError with an exact message naming class and method. A string
// operand is quoted as given. A real operand is shown in upper-case exponent form, so 1e19 appears
// as "1E19".
TEST_F(ScalarTest, ConversionsOutOfRangeFailInsteadOfGuessing) {
  auto integer = MakeSLRef<TSLLongint>(5);
  auto real = MakeSLRef<TSLDouble>();
  // In the last two rows the SetReal on a real succeeds, and the comma operator then calls
  // GetInteger, which is where NaN and -1e300 are expected to fail.
  const struct {
    std::function<void()> action;
    const char* text;
  } cases[] = {
      {[&] { integer->SetReal(kNaN); }, "TSLLongint.SetReal: real value NAN out of integer range"},
      {[&] { integer->SetReal(1e19); }, "TSLLongint.SetReal: real value 1E19 out of integer range"},
      {[&] { integer->SetString("12a"); }, "TSLLongint.SetString: '12a' is not a valid integer"},
      {[&] { integer->SetString("99999999999999999999"); },
       "TSLLongint.SetString: integer '99999999999999999999' out of range"},
      {[&] { real->SetString("inf"); }, "TSLDouble.SetString: 'inf' is not a valid real"},
      {[&] { real->SetString("1,5"); }, "TSLDouble.SetString: '1,5' is not a valid real"},
      {[&] { real->SetString("1e999"); }, "TSLDouble.SetString: real '1e999' out of range"},
      {[&] { real->SetReal(kNaN), real->GetInteger(); },
       "TSLDouble.GetInteger: real value NAN out of integer range"},
      {[&] { real->SetReal(-1e300), real->GetInteger(); },
       "TSLDouble.GetInteger: real value -1E300 out of integer range"},
  };
  for (const auto& c : cases) {
    // A missing throw is reported with ADD_FAILURE so the loop goes on through every row. Any
    // exception other than EConvertError escapes and fails the whole test.
    try {
      c.action();
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  // The integer held 5 before its failing SetReal and SetString rows, and none of them may have
  // changed it.
  EXPECT_EQ(integer->GetInteger(), 5) << "a failed conversion leaves the value";
}

// The result depends on which side receives the call: the integer 3 equals the real 3.9 but the
// real 3.9 does not equal the integer 3, and the integer 3 does not equal the string '3'. Strings
// compare case-sensitively, identifiers ignore the executable flag, a true boolean differs from
// -1, NaN equals nothing, and a null operand gives false rather than an error.
TEST_F(ScalarTest, EqualityDependsOnTheReceiver) {
  auto int3 = MakeSLRef<TSLLongint>(3);
  auto real39 = MakeSLRef<TSLDouble>(3.9);
  auto real3 = MakeSLRef<TSLDouble>(3.0);
  auto nan = MakeSLRef<TSLDouble>(kNaN);
  auto text3 = MakeSLRef<TSLString>("3");
  auto lowerA = MakeSLRef<TSLString>("a");
  auto upperA = MakeSLRef<TSLString>("A");
  auto executableA = MakeSLRef<TSLIdent>("a", true);
  auto literalA = MakeSLRef<TSLIdent>("a", false);
  auto otherLowerA = MakeSLRef<TSLString>("a");
  auto yes = MakeSLRef<TSLBoolean>(true);
  auto otherYes = MakeSLRef<TSLBoolean>(true);
  auto minusOne = MakeSLRef<TSLLongint>(-1);
  const struct {
    TSLObject* receiver;
    TSLObject* other;
    bool equal;
  } cases[] = {
      {int3.get(), real39.get(), true},
      {real39.get(), int3.get(), false},
      {real3.get(), int3.get(), true},
      {int3.get(), text3.get(), false},
      {int3.get(), nan.get(), false},
      {nan.get(), nan.get(), false},
      {lowerA.get(), upperA.get(), false},
      {lowerA.get(), otherLowerA.get(), true},
      {executableA.get(), literalA.get(), true},
      {executableA.get(), lowerA.get(), false},
      {yes.get(), minusOne.get(), false},
      {yes.get(), otherYes.get(), true},
      {int3.get(), nullptr, false},
  };
  // SLClassName is used for the other operand because it may be null, where calling ClassName on
  // it would not be possible.
  for (const auto& c : cases)
    EXPECT_EQ(c.receiver->IsEqual(c.other), c.equal)
        << c.receiver->ClassName() << " vs " << SLClassName(c.other);
}

// The copy starts with one reference and is counted in the manager's pool. TearDown drains that
// pool, so the test never releases the raw copy itself and still ends with no objects left.
TEST_F(ScalarTest, CopiesArePooledAndLeaveDebugInfoBehind) {
  auto ident = MakeSLRef<TSLIdent>("name", true);
  ident->SetDbgInfo(std::make_unique<TElmDbgInfo>(1, 2, 3, 4));
  auto* copy = static_cast<TSLIdent*>(ident->CopyObject());
  EXPECT_NE(copy, ident.get());
  EXPECT_EQ(copy->GetRefCount(), 1);
  EXPECT_EQ(manager_.PoolCount(), 1u);
  EXPECT_EQ(copy->GetName(), "name");
  EXPECT_TRUE(copy->IsExecutable());
  // Debug info stays with the source: the copy has none even though the original had some
  // attached.
  EXPECT_EQ(copy->GetDbgInfo(), nullptr);
}

// AssignObject takes the name but the target keeps its own executable flag. From another class, or
// from null (shown as nil), it raises an invalid typecast naming both sides and leaves the
// target's value as it was.
TEST_F(ScalarTest, AssignTakesTheValueFromTheSameClassOnly) {
  auto target = MakeSLRef<TSLIdent>("old", true);
  target->AssignObject(MakeSLRef<TSLIdent>("new", false).get());
  EXPECT_EQ(target->GetName(), "new");
  EXPECT_TRUE(target->IsExecutable()) << "an identifier keeps its own flag";

  auto integer = MakeSLRef<TSLLongint>(1);
  EXPECT_EQ(RaisedText([&] { integer->AssignObject(MakeSLRef<TSLDouble>(2.0).get()); }),
            "TSLLongint.AssignObject: invalid typecast (TSLDouble is not a TSLLongint)");
  EXPECT_EQ(RaisedText([&] { integer->AssignObject(nullptr); }),
            "TSLLongint.AssignObject: invalid typecast (nil is not a TSLLongint)");
  EXPECT_EQ(integer->GetInteger(), 1);
}

// A value class that implements nothing of its own.
class TBare : public TSLObject {
 public:
  // TBare overrides only ClassName, so every other call below reaches the value root's default
  // implementation.
  explicit TBare(bool autoRelease) : TSLObject(autoRelease) {}
  const char* ClassName() const override { return "TBare"; }
};
// Overrides only its name as well, so its calls reach TDbgInfo's defaults.
class TBareDbgInfo : public TDbgInfo {
 public:
  const char* ClassName() const override { return "TBareDbgInfo"; }
};

// Defaults raise "method not implemented" prefixed with the dynamic ClassName, which is why TBare
// and TSLString appear in the messages. IsExecutable is the one default that simply answers false.
// Encode through object text reaches the same kind of default.
TEST_F(ScalarTest, UnimplementedOperationsNameClassAndOperation) {
  auto bare = MakeSLRef<TBare>();
  EXPECT_FALSE(bare->IsExecutable());
  EXPECT_EQ(RaisedText([&] { bare->SetExecutable(true); }), "TBare.SetExecutable: method not implemented");
  EXPECT_EQ(RaisedText([&] { bare->CopyObject(); }), "TBare.CopyObject: method not implemented");
  EXPECT_EQ(RaisedText([&] { bare->IsEqual(bare.get()); }), "TBare.IsEqual: method not implemented");
  EXPECT_EQ(RaisedText([&] { bare->AssignObject(MakeSLRef<TBare>().get()); }),
            "TBare.AssignObject: method not implemented");
  EXPECT_EQ(RaisedText([&] { Encode(bare.get()); }), "TBare.Encode: method not implemented");
  EXPECT_EQ(RaisedText([&] { MakeSLRef<TSLString>()->SetExecutable(true); }),
            "TSLString.SetExecutable: method not implemented");

  TBareDbgInfo info;
  EXPECT_EQ(RaisedText([&] { info.GetTokPos(); }), "TBareDbgInfo.GetTokPos: method not implemented");
  EXPECT_EQ(RaisedText([&] { info.SetStorageID(1); }), "TBareDbgInfo.SetStorageID: method not implemented");
}

}  // namespace
