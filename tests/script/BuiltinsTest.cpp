// Every group of built-in procedures as snippets with their exact resulting
// stacks, or "!" and the message the run ends with.
#include <gtest/gtest.h>

#include "tests/script/InterpTestKit.h"

namespace {

// Run gives the resulting stack as text, or "!" followed by the message the run ended with.
// Streaming the script names the failing snippet.
void ExpectSnippets(InterpTest& test, std::initializer_list<SnippetCase> cases) {
  for (const SnippetCase& c : cases) EXPECT_EQ(test.Run(c.script), c.expected) << c.script;
}

class BuiltinsTest : public InterpTest {};

// index counts from 0 at the top: in 1 2 3, 2 index copies 1. 3 index fails because only three
// operands lie below it. objtoint and inttoobj turn an object into a handle and back, and a number
// that is no handle is refused.
TEST_F(BuiltinsTest, Stack) {
  ExpectSnippets(*this, {
      {"1 2 pop", "1"},
      {"1 2 exch", "2 1"},
      {"1 exch", "!TSLExchProcedure.Execute: stack underflow (2 operands needed, 1 on the stack)"},
      {"1 2 3 2 index", "1 2 3 1"},
      {"1 2 3 3 index", "!TSLIndexProcedure.Execute: index 3 out of range (3 operands below it)"},
      {"[A 1 2 ] dup 9 add", "[A 1 2 ]"},  // the copy got the 9, the original did not
      {"[A 1 ] dup exch pop 0 7 put", ""},
      {"'a' 'bc' assign", "'bc'"},
      {"1 2.5 assign", "!TSLLongint.AssignObject: invalid typecast (TSLDouble is not a TSLLongint)"},
      // Every script shares the system's true and false: they cannot change.
      {"/flag true def flag false assign", "!TSLAssignProcedure.Execute: target is a constant of the system dictionary"},
      {"false true assign", "!TSLAssignProcedure.Execute: target is a constant of the system dictionary"},
      {"true false", "#1 #0"},
      {"/flag true def /flag false def flag true", "#0 #1"},
      {"'x' objtoint inttoobj", "'x'"},
      {"/s 'x' def s objtoint s objtoint eq", "#1"},
      {"12345 inttoobj", "!invalid object handle"},
      {"pop", "!TSLPopProcedure.Execute: stack underflow (1 operands needed, 0 on the stack)"},
  });
}

TEST_F(BuiltinsTest, Arithmetic) {
  ExpectSnippets(*this, {
      {"2 3 add 2 3.5 add 'ab' 'cd' add", "5 5.5 'abcd'"},
      {"[A ] dup 1 add", "[A ]"},
      {"7 2 div 7 2 idiv -7 2 mod 7 -2 mod", "3.5 3 -1 1"},
      {"9223372036854775807 1 add", "-9223372036854775808"},
      {"-9223372036854775808 1 sub 5 7 sub", "9223372036854775807 -2"},
      // A result never changes a value that something else holds.
      {"/x 5 def x 1 add x 2 sub x", "6 3 5"},
      {"5 dup 7 assign 1 dup 1 add", "5 7 1 2"},
      {"-9223372036854775808 -1 idiv -9223372036854775808 -1 mod", "-9223372036854775808 0"},
      {"-9223372036854775808 neg -9223372036854775808 abs", "-9223372036854775808 -9223372036854775808"},
      {"4611686018427387904 4 mul", "0"},
      {"1 0 idiv", "!TSLIdivProcedure.Execute: division by zero"},
      {"1 0 div", "!TSLDivProcedure.Execute: division by zero"},
      {"1.5 neg -3 abs 16 sqrt", "-1.5 3 4.0"},
      {"-1.0 sqrt", "!TSLSqrtProcedure.Execute: result is not a finite number"},
      {"2.5 round 3.5 round -2.5 round 2.7 trunc -2.7 trunc 2.1 ceil 2.9 floor 7 round", "2 4 -2 2 -2 3 2 7"},
      {"1e300 round", "!TSLRoundProcedure.Execute: real value 1E300 does not fit an integer"},
      {"'a' neg", "!Procedure 'TSLNegProcedure' doesn't work on object with class TSLString"},
      {"2 10 power 2 0 power 3 -1 power 4294967298 3 power", "1024 1 1 8"},
      {"2.0 10.0 exp", "1024.0"},
      {"2 10 exp", "!TSLExpProcedure.Execute: invalid typecast (TSLLongint is not a TSLDouble)"},
      {"1.0 ln 8.0 log2 1000.0 log10 2 1024 logx", "0.0 3.0 3.0 10.0"},
      {"0.0 ln", "!TSLLnProcedure.Execute: result is not a finite number"},
      {"0.0 sin 0.0 cos 0.0 1.0 atan", "0.0 1.0 0.0"},
      {"1 4 shl -1 60 shr 1 64 shl", "16 15 0"},
      {"1 -1 shl", "!TSLShlProcedure.Execute: negative shift count -1"},
      {"12 10 and 12 10 or 12 10 xor 0 not", "8 14 6 -1"},
      {"true false and true false or true true xor false not", "#0 #1 #0 #1"},
      {"1 true and", "!TSLAndProcedure.Execute: invalid typecast (TSLBoolean is not a TSLLongint)"},
  });
}

// lt, gt and related operators compare strings without regard to case, so 'abc' is below 'ABD',
// while eq and ne do regard case. The result of eq depends on operand order: 3.9 3 gives #1 but 3
// 3.9 gives #0. Arrays compare by contents.
TEST_F(BuiltinsTest, Comparisons) {
  ExpectSnippets(*this, {
      {"1 2 lt 2 2 le 3 2 gt 2 3 ge", "#1 #1 #1 #0"},
      {"3 3 lt 3 3 le 3 3 gt 3 3 ge 4 3 lt 4 3 le 2 3 gt", "#0 #1 #0 #1 #0 #0 #0"},
      {"1 1.5 lt 'abc' 'ABD' lt 'b' 'A' gt", "#1 #1 #1"},
      {"1 'a' lt", "!TSLLtProcedure.Execute: invalid typecast (TSLLongint is not a TSLString)"},
      {"'a' 1 lt", "!TSLLtProcedure.Execute: invalid typecast (TSLString is not a TSLNumber)"},
      {"3.9 3 eq 3 3.9 eq 'a' 'a' eq 'a' 'A' ne", "#1 #0 #1 #1"},
      {"[A 1 'x' ] [A 1 'x' ] eq", "#1"},
  });
}

// case matches its keys with eq, and a key may be a name that is looked up first. repeat runs zero
// times for counts of 0 or below. for includes its limit and stops at the maximum integer without
// wrapping. forall pushes /a before /b even though /b is written first. tryexcept pushes the
// exception dictionary, and tryfinally runs its second block even when the first one raises.
TEST_F(BuiltinsTest, ControlFlow) {
  ExpectSnippets(*this, {
      {"true [B 1 ] if false [B 2 ] if", "1"},
      {"false [B 1 ] [B 2 ] ifelse", "2"},
      {"1 [B 1 ] if", "!TSLIfProcedure.Execute: invalid typecast (TSLLongint is not a TSLBoolean)"},
      {"2 [A 1 [B 'one' ] 2 [B 'two' ] ] [B 'none' ] case", "'two'"},
      {"5 [A 1 [B 'one' ] ] [B 'none' ] case", "'none'"},
      {"/k 'b' def 'b' [A 'a' [B 1 ] k [B 2 ] ] [B 3 ] case", "2"},
      {"[B 1 2 ] exec /x 5 def /x exec", "1 2 5"},
      {"0 3 [B 1 add ] repeat 0 -2 [B 1 add ] repeat", "3 0"},
      {"0 1 [B 1 add ] repeat 0 0 [B 1 add ] repeat 0 2 [B ] repeat 0 3 [B 2 [B 1 add ] repeat ] repeat", "1 0 0 6"},
      {"0 [B 1 add dup 5 eq [B exitloop ] if ] loop", "5"},
      {"1 1 3 [B ] for 3 -1 1 [B ] for", "1 2 3 3 2 1"},
      {"0.5 0.25 1.0 [B ] for", "0.5 0.75 1.0"},
      {"1 1.9 3 [B ] for", "1 2 3"},
      {"1 0 3 [B exitloop ] for", "1"},
      {"9223372036854775806 1 9223372036854775807 [B ] for", "9223372036854775806 9223372036854775807"},
      {"[A 1 2 ] [B 10 mul ] forall [D /b 2 /a 1 ] [B ] forall", "10 20 /a /b"},
      {"1 [B 2 exitblock 3 ] exec 4", "1 2 4"},
      {"1 exitblock 2", "1"},
      {"exitloop", "!exitloop called without enclosing loop"},
      {"exitproc", "!exitproc called without enclosing procedure"},
      {"[B exitloop ] [B /Msg get ] tryexcept", "'exitloop called without enclosing loop'"},
      {"[B 'oops' raisese ] [B /Msg get ] tryexcept", "'oops'"},
      {"[B [D /Msg 'mine' /Code 7 ] raise ] [B /Code get ] tryexcept", "7"},
      {"'plain' raise", "!plain"},
      {"5 raise", "!exception object is not a dictionary"},
      {"[B 1 ] [B 2 ] tryfinally", "1 2"},
      {"[B [B 1 0 idiv ] [B /ran true def ] tryfinally ] [B /Msg get ] tryexcept ran",
       "'TSLIdivProcedure.Execute: division by zero' #1"},
      {"abort", "!script task aborted"},
  });
}

// def replaces an existing name, while put refuses one and puts overwrites it. A name like ns:v
// reaches into a namespace made by cnamespace. Between begin and end, definitions go into the
// pushed dictionary, and end on the global one fails. undef passes over a missing name quietly,
// but del refuses it.
TEST_F(BuiltinsTest, Dictionaries) {
  ExpectSnippets(*this, {
      {"/a 1 def /a 2 def a", "2"},
      {"/d 1 dict def d /x 5 puts d /x 6 puts d.x", "6"},
      {"/d 1 dict def d /x 5 put d /x 6 put", "!TSLDictionary.AddObject: object with name 'x' already exists"},
      {"'ns' cnamespace /ns:v 3 def ns:v 'ns' nknown 'zz' nknown", "3 #1 #0"},
      {"/zz:v 3 def", "!namespace 'zz' not found"},
      {"'ns' cnamespace 'ns' cnamespace", "!TSLDictionary.AddObject: object with name 'ns' already exists"},
      {"/a 1 /b 2 2 cdict dup /a known exch /c known", "#1 #0"},
      {"/a 1 /a 2 2 cdict", "!TSLDictionary.AddObject: object with name 'a' already exists"},
      {"/x 1 def /x gknown /y gknown /System:add gknown", "#1 #0 #1"},
      {"/d [D /q 1 ] def d begin /r 2 def end d /r known d count", "#1 2"},
      {"end", "!tried to delete global dictionary"},
      {"currentdict /t 4 puts t", "4"},
      {"/d [D /a 1 ] def d /a undef d /zz undef d count", "0"},
      {"/d [D /a 1 /b 2 ] def d 'a' del d /b del d count", "0"},
      {"[D ] /a del", "!TSLDictionary.RemoveObject: object with name 'a' not found"},
      {"/d [D /e [D /f 8 ] ] def d.e.f", "8"},
      {"/d [D ] def d.e.f", "!object with name 'd.e.f' not found"},
      {"'nothere' import", "!TStorageManager.ImportIntoContext: No storage object with name: nothere.stx found"},
  });
}

// getsubarr takes a start and a count. putsubarr writes past the end and lengthens the array, and
// it works even when the source is the target itself. crec fills the template's fields in order
// with the given values and keeps the template's value for any field left over, such as /r 7.
TEST_F(BuiltinsTest, CollectionsAndRecords) {
  ExpectSnippets(*this, {
      {"1 2 3 3 carr dup count", "[A 1 2 3 ] 3"},
      {"[A 'a' 'b' ] 1 get [D /k 4 ] /k get", "'b' 4"},
      {"[A 'a' ] 5 get", "!TSLArray.ObjectAtIndex: no object to fetch at index 5"},
      {"/a [A 1 ] def a 1 2 put a 0 9 ins a 1 del a", "[A 9 2 ]"},
      {"[A 1 2 3 4 ] 1 2 getsubarr", "[A 2 3 ]"},
      {"[A 1 2 ] -1 1 getsubarr", "!TSLGetsubarrProcedure.Execute: range -1, 1 outside 0..2"},
      {"[A 1 2 3 ] 1 [A 8 9 ] putsubarr", "[A 1 8 9 ]"},
      {"[A 1 2 ] 1 [A 8 9 ] putsubarr", "[A 1 8 9 ]"},
      {"/a [A 1 2 ] def a 1 a putsubarr", "[A 1 1 2 ]"},
      {"5 count", "!Procedure 'TSLCountProcedure' doesn't work on object with class TSLLongint"},
      {"/p 1 /q 'x' 2 [D:T /p 0 /q '' /r 7 ] crec dup /q get exch dup /r get exch getrectype",
       "'x' 7 /T"},
      {"[D:Named ] getident", "/Named"},
  });
}

// getsubstr cuts the count off at the end and gives '' for a start beyond it. putsubstr overwrites
// and may lengthen the string, and a start equal to the length is allowed. search pushes the part
// before, the match, the part after and then #1, or only #0 when nothing matches. pad never
// shortens a string.
TEST_F(BuiltinsTest, Strings) {
  ExpectSnippets(*this, {
      {"'hello' length '' length", "5 0"},
      {"'hello' 1 3 getsubstr 'hello' 3 10 getsubstr 'hello' 9 1 getsubstr", "'ell' 'lo' ''"},
      {"'hello' -1 2 getsubstr", "!TSLGetsubstrProcedure.Execute: negative start or count (-1, 2)"},
      {"'hello' 1 'EL' putsubstr 'ab' 1 'xyz' putsubstr", "'hELlo' 'axyz'"},
      {"'ab' 3 'x' putsubstr", "!TSLPutsubstrProcedure.Execute: start 3 outside 0..2"},
      {"'a=b' '=' search", "'a' '=' 'b' #1"},
      {"'abc' 'x' search", "#0"},
      {"'MiXed 1' uppercase", "'MIXED 1'"},
      {"'7' 3 '0' pad '7' 3 '.x' padr 'long' 2 '0' pad", "'007' '7..' 'long'"},
      {"'7' 3 '' pad", "!TSLPadProcedure.Execute: fill string is empty"},
      {"65 chr 'A' ord 255 chr ord", "'A' 65 255"},
      {"'AB' ord", "!operand must be of type char (string with length 1)"},
      {"256 chr", "!TSLChrProcedure.Execute: character code 256 outside 0..255"},
  });
}

// cvi truncates toward zero and reads '$FF' as hexadecimal. cvrs writes uppercase digits and cvri
// reads either case. cvrls writes 34 as 'Z' and 35 as '10', and cvrli reads those back but refuses
// 'O'.
TEST_F(BuiltinsTest, Conversions) {
  ExpectSnippets(*this, {
      {"3.9 cvi -3.9 cvi 7 cvi '$FF' cvi '-12' cvi", "3 -3 7 255 -12"},
      {"'1x' cvi", "!TSLLongint.SetString: '1x' is not a valid integer"},
      {"1e30 cvi", "!TSLDouble.GetInteger: real value 1E30 out of integer range"},
      {"4294967297 cvr -1 cvr '2.5' cvr 1.5 cvr", "1.0 -1.0 2.5 1.5"},
      {"12 cvs 2.5 cvs /nm cvs 'x' cvn", "'12' '2.5' 'nm' /x"},
      {"'12' chki '1.5' chki '1.5' chkr 'x' chkr", "#1 #0 #1 #0"},
      {"255 16 cvrs -10 2 cvrs 0 36 cvrs 'ff' 16 cvri '-1010' 2 cvri 'zz' 36 cvri", "'FF' '-1010' '0' 255 -10 1295"},
      {"1 37 cvrs", "!IntToStrBaseX: Base must between 2 and 36"},
      {"'19' 8 cvri", "!StrBaseXToInt: Invalid char '9' in string"},
      {"'1#' 16 cvri", "!Char36ToInt: Value has to be '0'..'9', 'A'..'Z' or 'a'..'z'"},
      {"34 cvrls 35 cvrls -35 cvrls 'Z' cvrli '10' cvrli", "'Z' '10' '-10' 34 35"},
      {"'O' cvrli", "!StrChArrToInt: Invalid char 'O' in string"},
  });
}

// Zero and negative durations return at once, leaving the stack unchanged.
TEST_F(BuiltinsTest, WaitAndTestPhases) {
  ExpectSnippets(*this, {
      {"1 0 wait 2 -5 wait 3", "1 2 3"},
  });
}

}  // namespace
