// Visibility flags of module descriptions: declaration, imports, equations
// compiled to tokens, the evaluation order and its circular-reference
// check, and evaluation with the bit stack's limits.
#include <gtest/gtest.h>

#include "params/VisibilityController.h"
#include "tests/params/ParamTestKit.h"

namespace {

using paramtest::Dict;
using paramtest::ErrorOf;

// Wraps flag entries in the description dictionary that Load reads, under the VisibilityFlags key.
std::string Flags(const std::string& entries) { return "[D /VisibilityFlags [A " + entries + " ] ]"; }

TEST(VisibilityFlags, EquationsEvaluateInLevelOrder) {
  TVisibilityController v;
  // N is declared before its operands: equations compile after the module's flags are known.
  v.Load(*Dict(Flags("[D /Type 'C' /Name 'Nx' /Equation [A 'AB' 'Bx' '&' '!' ] ] "
                     "[D /Type 'B' /Name 'AB' ] [D /Type 'B' /Name 'Bx' ] "
                     "[D /Type 'C' /Name 'Top' /Equation [A 'Nx' 'AB' '#' ] ]")));
  // Nx depends only on the plain flags AB and Bx and gets level 1; Top depends on Nx and so gets
  // level 2, which is also the highest level.
  EXPECT_EQ(v.Find("Nx").Level, 1);
  EXPECT_EQ(v.Find("Top").Level, 2);
  EXPECT_EQ(v.MaxLevel(), 2);
  // The lower-case lookup still finds Nx. The expected token string is built with an explicit
  // length of four, since a literal that starts with a zero byte would otherwise end at that byte.
  EXPECT_EQ(v.Find("nx").Equation, std::string("\x00\x01\xF2\xF0", 4));
  const struct {
    bool a, b, n, top;
  } table[] = {{false, false, true, true}, {true, false, true, true}, {true, true, false, true}, {false, true, true, true}};
  for (const auto& row : table) {
    // Values are reset before each row so that one row's results cannot carry into the next.
    v.ClearValues();
    v.Find("AB").Value = row.a;
    v.Find("Bx").Value = row.b;
    v.CalculateAll();
    EXPECT_EQ(v.Find("Nx").Value, row.n) << row.a << row.b;
    EXPECT_EQ(v.Find("Top").Value, row.top) << row.a << row.b;
  }

  // A later module imports a flag; an import of an unknown flag fails.
  v.Load(*Dict(Flags("[D /Type 'I' /Name 'AB' ] [D /Type 'C' /Name 'NotA' /Equation [A 'AB' '!' ] ]")));
  // The import resolves to the very flag object loaded earlier, so a second Load keeps the flags
  // of the first.
  EXPECT_EQ(v.Find("NotA").Operands.front(), &v.Find("AB"));
  EXPECT_EQ(ErrorOf([&] { v.Load(*Dict(Flags("[D /Type 'I' /Name 'Elsewhere' ]"))); }),
            "visibility flag with name 'Elsewhere' not found");
}

TEST(VisibilityFlags, DescriptionFaultsGiveTheirMessages) {
  const std::pair<const char*, const char*> cases[] = {
      {"[D /Type 'X' /Name 'F' ]", "unknow visibility flag type 'X' for 'F'"},
      {"[D /Type 'C' /Name 'F' /Equation [A '+' ] ]", "undefined command token: +"},
      {"[D /Type 'C' /Name 'F' /Equation [A 'Nope' ] ]", "visibility flag with name 'Nope' not found"},
      {"[D /Type 'C' /Name 'Fx' /Equation [A 'Gx' '!' ] ] [D /Type 'C' /Name 'Gx' /Equation [A 'Fx' '!' ] ]",
       "TVisibilityController.SetupCalcOrder: circular references"},
      {"[D /Type 'B' /Name 'F' ] [D /Type 'Bool' /Name 'F' ]",
       "TVisibilityController.Load: visibility flag with name 'F' already exists"},
  };
  // A new controller per case keeps names from an earlier case from causing a duplicate error.
  for (const auto& [entries, message] : cases) {
    TVisibilityController v;
    EXPECT_EQ(ErrorOf([&] { v.Load(*Dict(Flags(entries))); }), message) << entries;
  }
}

TEST(VisibilityFlags, EvaluationFaultsAreNamed) {
  TVisibilityController v;
  std::string many;
  for (int i = 0; i < 32; ++i) many += "'F" + std::to_string(i) + "' ";
  std::string declared;
  for (int i = 0; i < 32; ++i) declared += "[D /Type 'B' /Name 'F" + std::to_string(i) + "' ] ";
  // Deep pushes 32 operands with no operator, more than the bit stack holds; Two leaves two
  // values; Short gives '&' a single operand; Empty has no tokens at all.
  v.Load(*Dict(Flags(declared + "[D /Type 'C' /Name 'Deep' /Equation [A " + many + "] ] "
                     "[D /Type 'C' /Name 'Two' /Equation [A 'F0' 'F1' ] ] "
                     "[D /Type 'C' /Name 'Short' /Equation [A 'F0' '&' ] ] "
                     "[D /Type 'C' /Name 'Empty' /Equation [A ] ]")));
  EXPECT_EQ(ErrorOf([&] { v.Calculate(v.Find("Deep")); }), "TBitStack.Push: stack overflow");
  EXPECT_EQ(ErrorOf([&] { v.Calculate(v.Find("Two")); }), "TVisibilityController.Calculate: error in equation");
  EXPECT_EQ(ErrorOf([&] { v.Calculate(v.Find("Short")); }), "TBitStack.Pop: stack underflow");
  v.Find("Empty").Value = true;
  v.Calculate(v.Find("Empty"));
  EXPECT_TRUE(v.Find("Empty").Value) << "an empty equation leaves the value";
}

}  // namespace
